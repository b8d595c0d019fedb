// Revealing a file: the desktop's file manager over D-Bus, else its folder opened with the default handler.
#include "native/platform/reveal.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

#include "base/utf8.h"

namespace tabulo {
namespace {

// A manager started by the bus for this call answers within a few seconds; past this the folder
// opens instead, so a bus that never answers still leaves the user something.
constexpr int answerLimitMs = 5000;

// A file URL from the path's bytes: a QString would turn bytes that are not UTF-8 into U+FFFD.
std::string fileUrl(const std::string& path)
{
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

class SessionFileManager final : public FileManager {
public:
    void showItems(const std::string& fileUrl, std::function<void(bool)> answered) override
    {
        // The default connection was made at start by the first window; without one, nothing is asked.
        QCoreApplication* app = QCoreApplication::instance();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!app || !bus.isConnected()) {
            answered(false);
            return;
        }
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList {QString::fromStdString(fileUrl)} << QString();
        // Asked without first asking whether a manager exists: that question costs a round trip
        // too, and "no such service" comes back as this call's error just as well.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerLimitMs), app);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                             answered(!done->isError());
                             done->deleteLater();
                         });
    }
};

} // namespace

std::unique_ptr<FileManager> makeSessionFileManager() { return std::make_unique<SessionFileManager>(); }

void revealInFileViewer(const std::string& shownPath, FileManager& manager,
                        const std::function<void(const std::string& folder)>& openFolder)
{
    const std::string bytes = base::pathBytes(shownPath);
    std::error_code ec;
    if (bytes.empty() || !std::filesystem::exists(bytes, ec))
        return;
    const std::string folder = std::filesystem::path(bytes).parent_path().string();
    manager.showItems(fileUrl(bytes), [folder, openFolder](bool shown) {
        if (!shown)
            openFolder(folder);
    });
}

void revealInFileViewer(const std::string& path)
{
    SessionFileManager manager;
    revealInFileViewer(path, manager, [](const std::string& folder) {
        QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(fileUrl(folder))));
    });
}

} // namespace tabulo

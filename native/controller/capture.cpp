// The acceptance run's pictures: the strip, the card and the settings window, written owner-only.
#include "native/controller/capture.h"

#include <chrono>
#include <thread>

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QWidget>

#include "base/i18n.h"
#include "native/controller/controller_platform.h"
#include "native/preview/screen_capture_access.h"

namespace tabulo {
namespace {

// Screenshots can show other applications' windows: they are the owner's alone.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.setPermissions(ownerOnly);
    return file.commit() && QFile::setPermissions(path, ownerOnly);
}

bool writePng(const QString& path, const QImage& image)
{
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") && writeFile(path, bytes);
}

bool writePng(const QString& path, const QPixmap& pixmap) { return writePng(path, pixmap.toImage()); }

} // namespace

void captureSurfaces(const std::string& directory, const Surfaces& surfaces, const ControllerPlatform& platform)
{
    const QString dir = QString::fromStdString(directory);
    if (surfaces.strip)
        writePng(QDir(dir).filePath("strip.png"), surfaces.strip->grab());
    if (surfaces.card)
        writePng(QDir(dir).filePath("card.png"), surfaces.card->grab());
    QWidget* settingsWindow = surfaces.settings;
    if (!settingsWindow)
        return;
    writePng(QDir(dir).filePath("settings.png"), settingsWindow->grab());
    if (!platform.screenAccess || !platform.screenAccess->granted() || !platform.worker || !platform.windowServer
        || !settingsWindow->isVisible())
        return;
    // The real screen image, at twice the window's size, replaces the rendering once the worker has it.
    const uint32_t id = uint32_t(settingsWindow->winId());
    const int w = settingsWindow->width() * 2;
    const int h = settingsWindow->height() * 2;
    platform.worker->submit(
        [server = platform.windowServer, id, w, h, dir]() -> Worker::Completion {
            const CaptureSize twice = [w, h](double, double) { return std::pair<int, int>(w, h); };
            WindowCapture shot = server->capture(id, twice);
            // Just redirected off screen, the window is drawn anew first: waited for, a second at most.
            for (int i = 0; i < 20 && !shot.error && shot.noImage == NoImage::notReady; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                shot = server->capture(id, twice);
            }
            server->release();
            if (!shot.error && shot.noImage == NoImage::hidden)
                shot.error =
                    CaptureError {base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口不在屏幕上，无法读取")), false};
            return [shot = std::move(shot), dir] {
                // No window images here: the rendering already written stays.
                if (!shot.error && shot.noImage == NoImage::notOffered)
                    return;
                if (shot.error) {
                    writeFile(QDir(dir).filePath("capture-error.txt"), QByteArray::fromStdString(shot.error->message));
                    return;
                }
                if (!writePng(QDir(dir).filePath("settings.png"), shot.image))
                    writeFile(QDir(dir).filePath("capture-error.txt"), QByteArrayLiteral("无法写入 settings.png"));
            };
        },
        [dir](const std::string& error) {
            writeFile(QDir(dir).filePath("capture-error.txt"), QByteArray::fromStdString(error));
        });
}

} // namespace tabulo

// Launching through desktop entries, an imported bundle's program, or an executable.
#include "native/platform/x11/app_launcher.h"
#include "base/i18n.h"
#include "base/utf8.h"

#include <filesystem>
#include <vector>

#include <QProcess>
#include <QString>

#include <unistd.h>

#include "native/platform/desktop_files.h"

namespace tabulo {
namespace fs = std::filesystem;

namespace {

// The program inside an application bundle, for bundles imported from another system's Dock.
std::string bundleExecutable(const std::string& bundle)
{
    std::error_code ec;
    const fs::path macos = fs::path(bundle) / "Contents" / "MacOS";
    std::string found;
    for (fs::directory_iterator it(macos, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && access(it->path().c_str(), X_OK) == 0) {
            if (!found.empty())
                return {};
            found = it->path().string();
        }
    }
    return found;
}

} // namespace

base::Result<> launchApplication(const std::string& shownPath, const std::vector<std::string>& files)
{
    // The path came as text; its file is named by the bytes it stands for.
    const std::string path = base::pathBytes(shownPath);
    std::error_code ec;
    const fs::path file(path);
    if (file.extension() == ".desktop" && fs::is_regular_file(file, ec)) {
        // Read directly: GIO's launcher first indexes every application folder, without end on
        // a folder link loop.
        auto entry = readDesktopFile(path);
        const std::vector<std::vector<std::string>> commands =
            entry ? launchCommands(*entry, path, files) : std::vector<std::vector<std::string>> {};
        if (commands.empty())
            return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取应用描述 ")) + shownPath);
        const QString folder = QString::fromStdString(entry->workingDirectory);
        for (const std::vector<std::string>& args : commands) {
            QStringList rest;
            for (size_t i = 1; i < args.size(); ++i)
                rest << QString::fromStdString(args[i]);
            // Arguments go to the program as they are: no shell sees a file's name.
            if (!QProcess::startDetached(QString::fromStdString(args.front()), rest, folder))
                return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法启动 ")) + shownPath);
        }
        return {};
    }
    std::string program;
    if (fs::is_directory(file, ec))
        program = bundleExecutable(path);
    else if (fs::is_regular_file(file, ec) && access(path.c_str(), X_OK) == 0)
        program = path;
    if (program.empty())
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法作为应用打开 ")) + shownPath);
    QStringList arguments;
    for (const std::string& name : files)
        arguments << QString::fromStdString(name);
    if (!QProcess::startDetached(QString::fromStdString(program), arguments,
                                 QString::fromStdString(file.parent_path().string())))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法启动 ")) + base::validUtf8(program));
    return {};
}

} // namespace tabulo

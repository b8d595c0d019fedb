// Launching through desktop entries, an imported bundle's program, or an executable.
#include "native/platform/x11/app_launcher.h"
#include "base/i18n.h"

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

base::Result<> launchApplication(const std::string& path)
{
    std::error_code ec;
    const fs::path file(path);
    if (file.extension() == ".desktop" && fs::is_regular_file(file, ec)) {
        // Read directly: GIO's launcher first indexes every application folder, without end on
        // a folder link loop.
        auto entry = readDesktopFile(path);
        const std::vector<std::string> args = entry ? launchArguments(*entry, path) : std::vector<std::string> {};
        if (args.empty())
            return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取应用描述 ")) + path);
        QStringList rest;
        for (size_t i = 1; i < args.size(); ++i)
            rest << QString::fromStdString(args[i]);
        const QString program = QString::fromStdString(args.front());
        const QString folder = QString::fromStdString(entry->workingDirectory);
        if (!QProcess::startDetached(program, rest, folder))
            return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法启动 ")) + path);
        return {};
    }
    std::string program;
    if (fs::is_directory(file, ec))
        program = bundleExecutable(path);
    else if (fs::is_regular_file(file, ec) && access(path.c_str(), X_OK) == 0)
        program = path;
    if (program.empty())
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法作为应用打开 ")) + path);
    if (!QProcess::startDetached(QString::fromStdString(program), {},
                                 QString::fromStdString(file.parent_path().string())))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法启动 ")) + program);
    return {};
}

} // namespace tabulo

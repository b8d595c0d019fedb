// Launching through GIO's desktop entries, an imported bundle's program, or an executable.
#include "native/platform/x11/app_launcher.h"

#include <filesystem>

#include <QProcess>
#include <QString>

#include <unistd.h>

#include "native/platform/gio_library.h"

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

std::string launchApplication(const std::string& path)
{
    std::error_code ec;
    const fs::path file(path);
    if (file.extension() == ".desktop" && fs::is_regular_file(file, ec)) {
        const gio::Library* gio = gio::library();
        if (!gio)
            return gio::openError();
        GDesktopAppInfo* info = gio->desktop_app_info_new_from_filename(path.c_str());
        if (!info)
            return "无法读取应用描述 " + path;
        GAppLaunchContext* context = gio->app_launch_context_new();
        GError* error = nullptr;
        // Without DO_NOT_REAP_CHILD GLib double-forks, so no child is left for us to reap.
        const gboolean ok = gio->desktop_app_info_launch_uris_as_manager(info, nullptr, context, G_SPAWN_SEARCH_PATH,
                                                                         nullptr, nullptr, nullptr, nullptr, &error);
        std::string message;
        if (!ok)
            message = error && error->message ? error->message : "无法启动 " + path;
        if (error)
            g_error_free(error);
        gio->object_unref(context);
        gio->object_unref(info);
        return message;
    }
    std::string program;
    if (fs::is_directory(file, ec))
        program = bundleExecutable(path);
    else if (fs::is_regular_file(file, ec) && access(path.c_str(), X_OK) == 0)
        program = path;
    if (program.empty())
        return "无法作为应用打开 " + path;
    if (!QProcess::startDetached(QString::fromStdString(program), {}, QString::fromStdString(file.parent_path().string())))
        return "无法启动 " + program;
    return {};
}

std::string desktopEntryPath(const std::string& identifier)
{
    if (identifier.empty())
        return {};
    const gio::Library* gio = gio::library();
    GDesktopAppInfo* info = gio ? gio->desktop_app_info_new(identifier.c_str()) : nullptr;
    if (!info)
        return {};
    std::string path;
    if (const char* file = gio->desktop_app_info_get_filename(info))
        path = file;
    gio->object_unref(info);
    return path;
}

} // namespace tabulo

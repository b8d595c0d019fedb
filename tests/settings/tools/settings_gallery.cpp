// Writes screenshots of every settings tab, light and dark, from a sample payload: settings_gallery <folder>.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "native/settings/settings_controller.h"
#include "native/settings/settings_model.h"

using nlohmann::json;

namespace {

// Drives the real settings window through a fixed series of views and saves a PNG of each, first
// in the light appearance and then in the dark. The main routine creates a new SettingsController
// per appearance, feeds it the JSON from samplePayload, and then changes tab, search query, window
// size or payload before each call to shoot. That helper lets pending Qt events run before it
// grabs the widget, so a change must be made before the call that should show it. Each pass yields
// seven images, and one failed save makes the exit code 1 without stopping the others.
json app(const std::string& id, const std::string& name, const std::string& path, const std::string& policy = "auto")
{
    return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}};
}

// The flag switches three things together: the pinned list, the import message and hasUndo. The
// state block stays the same, so the empty variant still lists visible and hidden ids that are no
// longer pinned.
json samplePayload(bool withPinned)
{
    // An explicit array, because a default-constructed json value is null and would reach the
    // controller as null rather than an empty list.
    json pinned = json::array();
    if (withPinned) {
        pinned = json::array({
            app("vim.desktop", "Vim", "/usr/share/applications/vim.desktop"),
            app("python3.11.desktop", "Python (v3.11)", "/usr/share/applications/python3.11.desktop", "always"),
            app("org.example.Mail.desktop", "邮件", "/usr/share/applications/org.example.Mail.desktop", "running"),
            app("org.example.Notes.desktop",
                "备忘录与待办事项 · Notes and Reminders for Every Day, Synchronised Across All Your Devices",
                "/usr/share/applications/org.example.Notes.desktop"),
            app("display-im6.q16.desktop", "ImageMagick (color depth q16)",
                "/usr/share/applications/display-im6.q16.desktop"),
        });
    }
    // ImageMagick, Python and Vim are pinned as well, while Calendar and Terminal are only
    // installed, so both kinds appear in the list.
    json installed = json::array({
        app("display-im6.q16.desktop", "ImageMagick (color depth q16)",
            "/usr/share/applications/display-im6.q16.desktop"),
        app("python3.11.desktop", "Python (v3.11)", "/usr/share/applications/python3.11.desktop"),
        app("vim.desktop", "Vim", "/usr/share/applications/vim.desktop"),
        app("org.example.Calendar.desktop", "日历", "/usr/share/applications/org.example.Calendar.desktop"),
        app("org.example.Terminal.desktop", "Terminal", "/usr/share/applications/org.example.Terminal.desktop"),
    });
    // nlohmann turns a brace list into an object when its elements are pairs starting with a
    // string. That is why lists of ids are spelled out with json::array here.
    return {
        {"failure", ""},
        {"installed", installed},
        {"loading", false},
        {"login", true},
        {"message", withPinned ? "已导入 3 个 Dock 应用；可随时撤销导入。" : ""},
        {"preferences",
         {{"version", 1},
          {"pinned", pinned},
          {"hasUndo", withPinned},
          {"maxIcons", 6},
          {"centered", false},
          {"showRunning", true},
          {"autoDedup", true},
          {"dockPersistent", true}}},
        {"state",
         {{"trusted", true},
          {"visible", json::array({"vim.desktop", "python3.11.desktop", "org.example.Notes.desktop"})},
          {"hidden", json::array({"org.example.Mail.desktop"})},
          {"running", json::array()},
          {"detections", {{"vim.desktop", "present"}}},
          {"width", 320},
          {"screenCapture", false},
          {"dockStatus", "已开启 · Dock 保持隐藏"},
          {"dockError", ""},
          {"settingsVisible", true}}},
    };
}

bool shoot(QWidget* window, const QString& file)
{
    // Handling one event can post others, such as layout after a resize, so several passes run.
    // The fixed count ends the wait even if the window keeps posting.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Built before the argument check because QApplication removes the options it recognises, such
    // as -platform, from argc; what is left is this tool's own.
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_gallery <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath creates missing parents too and succeeds when the folder already exists, so a second
    // run overwrites the images in place.
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;
    for (bool dark : {false, true}) {
        const QString suffix = dark ? "dark" : "light";
        tabulo::SettingsController settings;
        settings.setAppearance(dark);
        settings.update(samplePayload(true));
        settings.show();
        QWidget* window = settings.window();
        window->resize(980, 720);
        for (const char* tab : {"apps", "add", "settings"}) {
            settings.setTab(tab);
            // The &= still calls shoot after an earlier failure, where && would skip it. For
            // "apps" in the light pass the name becomes settings-apps-light.png.
            ok &= shoot(window, out.filePath(QString("settings-%1-%2.png").arg(tab, suffix)));
        }
        // Tall enough to show every preferences section at once.
        window->resize(980, 1000);
        settings.setTab("settings");
        ok &= shoot(window, out.filePath(QString("settings-settings-full-%1.png").arg(suffix)));
        window->resize(980, 720);
        settings.setTab("add");
        // Upper case on purpose: "PY" can find "Python (v3.11)" only if the search ignores case.
        settings.model().setQuery("PY");
        ok &= shoot(window, out.filePath(QString("settings-add-search-%1.png").arg(suffix)));
        // The word occurs in the path of each sample application but in no name or id, so an empty
        // result depends on paths being left out of the search.
        settings.model().setQuery("applications");
        ok &= shoot(window, out.filePath(QString("settings-add-noresults-%1.png").arg(suffix)));
        settings.model().setQuery("");
        json failing = samplePayload(false);
        failing["failure"] = "保存失败：磁盘已满";
        settings.update(failing);
        settings.setTab("apps");
        ok &= shoot(window, out.filePath(QString("settings-apps-empty-%1.png").arg(suffix)));
        settings.hide();
    }
    return ok ? 0 : 1;
}

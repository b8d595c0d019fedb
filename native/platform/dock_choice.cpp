// The dock choice: TABULO_DOCK, a running Plank, a GNOME session with Dash to Dock's schema, or none.
#include "native/platform/dock_choice.h"
#include "base/i18n.h"

#include <cstdlib>
#include <sstream>

#include "native/platform/gio_library.h"
#include "native/platform/process_table.h"

namespace tabulo {

namespace {

bool plankRunning()
{
    for (const ProcessInfo& process : currentUserProcesses())
        if (!process.argv.empty() && baseName(process.argv.front()) == "plank")
            return true;
    return false;
}

bool gnomeSession()
{
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::istringstream names(desktops ? desktops : "");
    // "ubuntu:GNOME", "GNOME-Classic:GNOME"
    for (std::string name; std::getline(names, name, ':');)
        if (name == "GNOME")
            return true;
    return false;
}

bool gnomeDockInstalled()
{
    const gio::Library* gio = gio::library();
    GSettingsSchemaSource* source = gio ? gio->settings_schema_source_get_default() : nullptr;
    if (!source)
        return false;
    GSettingsSchema* schema =
        gio->settings_schema_source_lookup(source, "org.gnome.shell.extensions.dash-to-dock", TRUE);
    if (!schema)
        return false;
    gio->settings_schema_unref(schema);
    return true;
}

} // namespace

std::optional<DockKind> dockKindNamed(const std::string& name)
{
    if (name == "plank")
        return DockKind::Plank;
    if (name == "gnome")
        return DockKind::Gnome;
    if (name == "plist")
        return DockKind::PropertyList;
    if (name == "none")
        return DockKind::None;
    return std::nullopt;
}

DockKind pickDock(bool plankRuns, bool gnomeSession, bool gnomeDockInstalled)
{
    if (plankRuns)
        return DockKind::Plank;
    if (gnomeSession && gnomeDockInstalled)
        return DockKind::Gnome;
    // The property-list file is the original desktop's: in a Linux home it would hide nothing.
    return DockKind::None;
}

DockKind chosenDock()
{
    if (const char* forced = std::getenv("TABULO_DOCK"))
        if (auto kind = dockKindNamed(forced))
            return *kind;
    // Looked at once: a dock started later is not switched to behind the user's back.
    static const DockKind found = pickDock(plankRunning(), gnomeSession(), gnomeSession() && gnomeDockInstalled());
    return found;
}

std::string dockKindLabel(DockKind kind)
{
    switch (kind) {
    case DockKind::Plank:
        return "Plank";
    case DockKind::Gnome:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "GNOME 的 Dock（Dash to Dock）"));
    case DockKind::PropertyList:
        break;
    case DockKind::None:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "未检测到 Dock"));
    }
    return base::translated(QT_TRANSLATE_NOOP("Tolvane", "偏好设置文件（com.apple.dock.plist）"));
}

} // namespace tabulo

// Applications' own status items as the system tray shows them: what the menu-bar entry scan reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tabulo {

class Worker;

// One tray icon as read from the server. Geometry is in the root window's device pixels, y downwards,
// as the screens' top bands are given to the scan (Screens::topBands).
struct TrayItem {
    std::optional<int32_t> processIdentifier; // none when the icon's process cannot be told
    bool hidden = false; // not viewable (unmapped, or the icon asks not to be shown)
    std::optional<double> x, y; // none when the position cannot be read
    std::optional<double> width, height; // none when the size cannot be read
    bool pressable = false; // it takes button presses, so clicking it does something
    // The geometry is that of the panel hosting the item (a StatusNotifierItem has none of its own).
    bool hostedGeometry = false;
    bool operator==(const TrayItem&) const = default;
};

class TrayItems {
public:
    virtual ~TrayItems() = default;

    // Whether a tray runs, as the server last said; this is what makes the process count as trusted.
    // Main thread only; never waits long, and asks again only after hearing of a change.
    virtual bool readable() = 0;

    // The icons the tray shows for the process, in the tray's order; none when the tray cannot be
    // read within `timeout` seconds (no tray, it went away, the server did not answer in time).
    // Worker thread only.
    virtual std::optional<std::vector<TrayItem>> items(int32_t processIdentifier, double timeout) = 0;
};

// The XEmbed tray of this display ($DISPLAY): the owner of _NET_SYSTEM_TRAY_S<screen> and the icons
// docked in its windows. Without a display nothing is readable.
std::unique_ptr<TrayItems> makeXEmbedTrayItems();

// The XEmbed tray together with the StatusNotifierItems of the session bus: readable when either
// is. See status_notifier_items.h for how the two are combined.
std::unique_ptr<TrayItems> makeTrayItems();
// The same, its StatusNotifierItems' trust read on `worker`: readable() then never waits on the
// session bus (none: as above).
std::unique_ptr<TrayItems> makeTrayItems(std::shared_ptr<Worker> worker);

} // namespace tabulo

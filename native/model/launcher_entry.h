// Counts, progress and urgency that applications publish for their launcher icons, decoded and kept per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tabulo {

// One value of the update's property dictionary, as the bus delivered it; anything else is monostate.
using LauncherValue = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;

struct LauncherProperty {
    std::string key;
    LauncherValue value;
};

// The fields one update sets; the others keep what the entry had.
struct LauncherUpdate {
    std::string id; // the desktop-file id, "xlogo.desktop"
    std::optional<int64_t> count;
    std::optional<bool> countVisible;
    std::optional<double> progress;
    std::optional<bool> progressVisible;
    std::optional<bool> urgent;

    bool operator==(const LauncherUpdate&) const = default;
};

// What the strip draws on an entry's icon.
struct LauncherBadge {
    std::optional<int64_t> count; // shown only when visible and above 0
    std::optional<double> progress; // 0...1, shown only when visible
    bool urgent = false;

    bool operator==(const LauncherBadge&) const = default;
    bool empty() const { return !count && !progress && !urgent; }
};

inline constexpr int64_t maxLauncherCount = 1'000'000;

// Nothing when the URI is not "application://<id>.desktop". Values of a wrong type, a negative
// count and a NaN progress are dropped; a huge count and an out-of-range progress are clamped.
std::optional<LauncherUpdate> decodeLauncherUpdate(std::string_view appUri,
                                                   const std::vector<LauncherProperty>& properties);

// "3", "99", "99+".
std::string launcherCountText(int64_t count);

// The values each application set, owned by the bus name that set them.
class LauncherEntries {
public:
    // Beyond this many entries new ids are ignored, so a sender inventing ids cannot grow the table.
    static constexpr size_t capacity = 256;

    // Whether what the strip would draw changed.
    bool apply(const std::string& sender, const LauncherUpdate& update);
    // Drops every value the sender set; whether anything was dropped.
    bool senderGone(const std::string& sender);
    LauncherBadge badge(const std::string& id) const;
    size_t size() const { return values_.size(); }

private:
    struct Values {
        std::string sender;
        int64_t count = 0;
        bool countVisible = false;
        double progress = 0;
        bool progressVisible = false;
        bool urgent = false;
    };
    static LauncherBadge badgeOf(const Values& values);

    std::map<std::string, Values, std::less<>> values_;
};

} // namespace tabulo

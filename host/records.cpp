// JSON decoding and encoding of the host's records exchanged with the native side.
#include "base/i18n.h"
#include <string_view>

#include "config/decode_errors.h"
#include "config/json_text.h"
#include "config/preferences_json.h"
#include "host/desktop.h"

namespace host {

namespace {

using nlohmann::json;

// Each reader leaves `into` unchanged for null and for a wrong type (then noting the first error).
struct Reader {
    // Held by reference, so the JSON object must outlive the reader.
    const json& object;
    std::string where; // the record's name in the error texts: "snapshot", "events[2]"
    base::Result<> read = {};

    std::string field(std::string_view key) const { return where + "." + std::string(key); }
    // Treats a missing member and a null one alike. The pointer leads into the object being read.
    const json* member(std::string_view key) const
    {
        const json* v = config::findKey(object, key);
        return v && !v->is_null() ? v : nullptr;
    }
    // Keeps the first error and drops later ones. Passing a success is harmless, which lets list()
    // hand over each element's result untested.
    void fail(base::Result<> failed)
    {
        if (read)
            read = std::move(failed);
    }
    void fail(std::string_view key, std::string_view want, const json& got)
    {
        // The text names the full place of the mismatch, such as "events[2].kind".
        fail(base::fail(config::wrongType(field(key), want, got)));
    }
    void text(std::string_view key, std::string& into)
    {
        if (const json* v = member(key)) {
            if (v->is_string())
                into = v->get<std::string>();
            else
                fail(key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本")), *v);
        }
    }
    void boolean(std::string_view key, bool& into)
    {
        if (const json* v = member(key)) {
            if (v->is_boolean())
                into = v->get<bool>();
            else
                fail(key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "布尔值")), *v);
        }
    }
    void number(std::string_view key, double& into)
    {
        if (const json* v = member(key)) {
            // Integers are accepted as well as fractions, so 800 is read as 800.0.
            if (v->is_number())
                into = v->get<double>();
            else
                fail(key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "数字")), *v);
        }
    }
    // A present null empties the list.
    template <class T, class Each>
    void list(std::string_view key, std::optional<std::vector<T>>& into, Each each)
    {
        // Looked up directly instead of through member(), because here the two cases differ: a
        // missing key keeps the list already held, a null one resets it.
        const json* v = config::findKey(object, key);
        if (!v)
            return;
        if (v->is_null()) {
            into.reset();
            return;
        }
        if (!v->is_array()) {
            fail(key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "列表")), *v);
            return;
        }
        std::vector<T> items;
        for (const json& element : *v) {
            T item {};
            // A wrong element is noted but still added, so the size always equals the element's
            // position. For "hidden" holding ["a", 5], the list becomes "a" and an empty text, and
            // the error names "snapshot.hidden[1]".
            fail(each(element, item, field(key) + "[" + std::to_string(items.size()) + "]"));
            items.push_back(std::move(item));
        }
        into = std::move(items);
    }
};

} // namespace

// Null is a valid empty list, while another non-array type is an error that leaves the target
// untouched. With wrong elements the target is still filled and the first error returned, so
// callers must check the result before using the list.
base::Result<> decodeApps(const json& data, std::vector<config::App>& into, const std::string& field)
{
    if (data.is_null()) {
        into.clear();
        return {};
    }
    if (!data.is_array())
        return base::fail(config::wrongType(field, base::translated(QT_TRANSLATE_NOOP("Tolvane", "应用列表")), data));
    base::Result<> read;
    std::vector<config::App> apps;
    for (const json& element : data) {
        config::App app;
        // The element is decoded before the earlier outcome is looked at, so a first error does
        // not stop the rest from being read.
        if (auto item = config::decodeApp(element, app, field + "[" + std::to_string(apps.size()) + "]"); !item && read)
            read = std::move(item);
        apps.push_back(std::move(app));
    }
    into = std::move(apps);
    return read;
}

// Updates a snapshot in place: members missing from the data keep their values, and null data
// changes nothing at all. One wrong member does not stop the others from being read; the first
// error is returned at the end.
base::Result<> decodeSnapshot(const json& data, Snapshot& into)
{
    if (data.is_null())
        return {};
    if (!data.is_object())
        return base::fail(config::wrongType("snapshot", base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象")), data));
    Reader r {data, "snapshot"};
    const auto app = [](const json& e, config::App& item, const std::string& field) {
        return config::decodeApp(e, item, field);
    };
    r.boolean("trusted", into.Trusted);
    r.list("visible", into.Visible, app);
    r.list("hidden", into.Hidden, [](const json& e, std::string& text, const std::string& field) -> base::Result<> {
        // A null element becomes an empty text without an error.
        if (e.is_string())
            text = e.get<std::string>();
        else if (!e.is_null())
            return base::fail(config::wrongType(field, base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本")), e));
        return {};
    });
    r.list("running", into.Running, app);
    // Detections merge into the map already held, as decoding into an existing map does.
    if (const json* v = config::findKey(data, "detections")) {
        if (v->is_null()) {
            into.Detections.reset();
        } else if (!v->is_object()) {
            r.fail("detections", base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象")), *v);
        } else {
            // Even an empty object creates the map, so encodeSnapshot then writes {} and not null.
            if (!into.Detections)
                into.Detections.emplace();
            // Keys the data does not name keep their old text. A map holding a: x and b: y that
            // receives b: null ends as a: x and b: an empty text.
            for (const auto& [key, value] : v->items()) {
                if (value.is_string())
                    (*into.Detections)[key] = value.get<std::string>();
                else if (value.is_null())
                    (*into.Detections)[key] = std::string();
                else
                    r.fail("detections." + key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本")), value);
            }
        }
    }
    r.number("width", into.Width);
    r.boolean("screenCapture", into.ScreenCapture);
    r.text("dockStatus", into.DockStatus);
    r.text("dockError", into.DockError);
    r.boolean("settingsVisible", into.SettingsVisible);
    return r.read;
}

// Yields one event per element. A null or wrongly typed element gives an event with default
// fields, so the positions in the error texts match the data.
base::Result<> decodeEvents(const json& data, std::vector<NativeEvent>& into)
{
    if (data.is_null()) {
        into.clear();
        return {};
    }
    if (!data.is_array())
        return base::fail(config::wrongType("events", base::translated(QT_TRANSLATE_NOOP("Tolvane", "列表")), data));
    base::Result<> read;
    std::vector<NativeEvent> events;
    for (const json& element : data) {
        NativeEvent event;
        const std::string where = "events[" + std::to_string(events.size()) + "]";
        if (element.is_object()) {
            Reader r {element, where};
            r.text("kind", event.Kind);
            if (const json* app = config::findKey(element, "app"))
                r.fail(config::decodeApp(*app, event.App, r.field("app")));
            r.text("message", event.Message);
            r.text("key", event.Key);
            // The value stays raw JSON text; each reaction decodes it into the type it expects.
            if (const json* value = config::findKey(element, "value"))
                event.Value = config::hostDump(*value);
            // Each event has its own reader with its own first error; only the earliest of these
            // is passed on.
            if (!r.read && read)
                read = std::move(r.read);
        } else if (!element.is_null() && read) {
            read = base::fail(
                config::wrongType(where, base::translated(QT_TRANSLATE_NOOP("Tolvane", "事件对象")), element));
        }
        events.push_back(std::move(event));
    }
    into = std::move(events);
    return read;
}

json encodeApps(const std::vector<config::App>& apps)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    json list = json::array();
    for (const auto& app : apps)
        list.push_back(config::toJson(app));
    return list;
}

nlohmann::ordered_json encodeSnapshot(const Snapshot& s)
{
    // The ordered type keeps keys in the order they are assigned, so moving a line below changes
    // the resulting text.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["trusted"] = s.Trusted;
    // A list that was never set is written as null and an empty one as []. decodeSnapshot keeps
    // the same distinction when reading.
    out["visible"] = s.Visible ? encodeApps(*s.Visible) : json(nullptr);
    out["hidden"] = s.Hidden ? json(*s.Hidden) : json(nullptr);
    out["running"] = s.Running ? encodeApps(*s.Running) : json(nullptr);
    out["detections"] = s.Detections ? json(*s.Detections) : json(nullptr);
    out["width"] = s.Width;
    out["screenCapture"] = s.ScreenCapture;
    out["dockStatus"] = s.DockStatus;
    out["dockError"] = s.DockError;
    out["settingsVisible"] = s.SettingsVisible;
    return out;
}

// Goes up three levels from the executable: "/Applications/X.app/Contents/MacOS/X" gives
// "/Applications/X.app". A relative path that runs out of slashes gives ".".
std::string bundlePathOf(const std::string& executable)
{
    std::string path = executable;
    for (int i = 0; i < 3; ++i) {
        // Trailing slashes are dropped first, since otherwise the last one would use up a level.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const auto slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        // The root is its own parent, so a short path such as "/app" ends at "/".
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

} // namespace host

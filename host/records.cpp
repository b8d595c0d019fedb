// JSON decoding and encoding of the host's records exchanged with the native side.
#include <string_view>

#include "config/json_text.h"
#include "host/desktop.h"

namespace host {

namespace {

using nlohmann::json;

std::string typeError(std::string_view key, std::string_view want, const json& got)
{
    return "json: cannot unmarshal " + std::string(got.type_name()) + " into field " + std::string(key) + " of type "
        + std::string(want);
}

// Each reader leaves `into` unchanged for null and for a wrong type (then noting the first error).
struct Reader {
    const json& object;
    std::string error;

    const json* member(std::string_view key) const
    {
        const json* v = config::findKey(object, key);
        return v && !v->is_null() ? v : nullptr;
    }
    void fail(std::string text)
    {
        if (error.empty())
            error = std::move(text);
    }
    void text(std::string_view key, std::string& into)
    {
        if (const json* v = member(key)) {
            if (v->is_string())
                into = v->get<std::string>();
            else
                fail(typeError(key, "string", *v));
        }
    }
    void boolean(std::string_view key, bool& into)
    {
        if (const json* v = member(key)) {
            if (v->is_boolean())
                into = v->get<bool>();
            else
                fail(typeError(key, "bool", *v));
        }
    }
    void number(std::string_view key, double& into)
    {
        if (const json* v = member(key)) {
            if (v->is_number())
                into = v->get<double>();
            else
                fail(typeError(key, "float64", *v));
        }
    }
    // A present null empties the list.
    template <class T, class Each> void list(std::string_view key, std::optional<std::vector<T>>& into, Each each)
    {
        const json* v = config::findKey(object, key);
        if (!v)
            return;
        if (v->is_null()) {
            into.reset();
            return;
        }
        if (!v->is_array()) {
            fail(typeError(key, "array", *v));
            return;
        }
        std::vector<T> items;
        for (const json& element : *v) {
            T item{};
            if (std::string e = each(element, item); !e.empty())
                fail(e);
            items.push_back(std::move(item));
        }
        into = std::move(items);
    }
};

} // namespace

std::string decodeApp(const json& data, config::App& into)
{
    if (data.is_null())
        return {};
    if (!data.is_object())
        return typeError("app", "object", data);
    Reader r{data, {}};
    r.text("id", into.ID);
    r.text("name", into.Name);
    r.text("path", into.Path);
    r.text("policy", into.Policy);
    return r.error;
}

std::string decodeApps(const json& data, std::vector<config::App>& into)
{
    if (data.is_null()) {
        into.clear();
        return {};
    }
    if (!data.is_array())
        return typeError("apps", "array", data);
    std::string error;
    std::vector<config::App> apps;
    for (const json& element : data) {
        config::App app;
        if (std::string e = decodeApp(element, app); !e.empty() && error.empty())
            error = e;
        apps.push_back(std::move(app));
    }
    into = std::move(apps);
    return error;
}

std::string decodeSnapshot(const json& data, Snapshot& into)
{
    if (data.is_null())
        return {};
    if (!data.is_object())
        return typeError("snapshot", "object", data);
    Reader r{data, {}};
    r.boolean("trusted", into.Trusted);
    r.list("visible", into.Visible, [](const json& e, config::App& app) { return decodeApp(e, app); });
    r.list("hidden", into.Hidden, [](const json& e, std::string& text) {
        if (e.is_string())
            text = e.get<std::string>();
        else if (!e.is_null())
            return typeError("hidden", "string", e);
        return std::string();
    });
    r.list("running", into.Running, [](const json& e, config::App& app) { return decodeApp(e, app); });
    // Detections merge into the map already held, as decoding into an existing map does.
    if (const json* v = config::findKey(data, "detections")) {
        if (v->is_null()) {
            into.Detections.reset();
        } else if (!v->is_object()) {
            r.fail(typeError("detections", "map", *v));
        } else {
            if (!into.Detections)
                into.Detections.emplace();
            for (const auto& [key, value] : v->items()) {
                if (value.is_string())
                    (*into.Detections)[key] = value.get<std::string>();
                else if (value.is_null())
                    (*into.Detections)[key] = std::string();
                else
                    r.fail(typeError("detections", "string", value));
            }
        }
    }
    r.number("width", into.Width);
    r.boolean("screenCapture", into.ScreenCapture);
    r.text("dockStatus", into.DockStatus);
    r.text("dockError", into.DockError);
    r.boolean("settingsVisible", into.SettingsVisible);
    return r.error;
}

std::string decodeEvents(const json& data, std::vector<NativeEvent>& into)
{
    if (data.is_null()) {
        into.clear();
        return {};
    }
    if (!data.is_array())
        return typeError("events", "array", data);
    std::string error;
    std::vector<NativeEvent> events;
    for (const json& element : data) {
        NativeEvent event;
        if (element.is_object()) {
            Reader r{element, {}};
            r.text("kind", event.Kind);
            if (const json* app = config::findKey(element, "app"))
                if (std::string e = decodeApp(*app, event.App); !e.empty())
                    r.fail(e);
            r.text("message", event.Message);
            r.text("key", event.Key);
            // The value stays raw JSON text; each reaction decodes it into the type it expects.
            if (const json* value = config::findKey(element, "value"))
                event.Value = config::hostDump(*value);
            if (!r.error.empty() && error.empty())
                error = r.error;
        } else if (!element.is_null() && error.empty()) {
            error = typeError("event", "object", element);
        }
        events.push_back(std::move(event));
    }
    into = std::move(events);
    return error;
}

json encodeApps(const std::vector<config::App>& apps)
{
    json list = json::array();
    for (const auto& app : apps)
        list.push_back(config::ToJson(app));
    return list;
}

nlohmann::ordered_json encodeSnapshot(const Snapshot& s)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["trusted"] = s.Trusted;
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

std::string bundlePathOf(const std::string& executable)
{
    std::string path = executable;
    for (int i = 0; i < 3; ++i) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const auto slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

} // namespace host

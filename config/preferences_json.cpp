// The preferences record's JSON form: the encoder shared by file and wire, and the decoder.
#include "config/preferences_json.h"
#include "base/i18n.h"

#include "base/json_number.h"
#include "config/decode_errors.h"
#include "config/json_text.h"

namespace config {
namespace {

// The ordered object keeps insertion order, so the order of these assignments is the order in the
// file and on the wire. All four members are written even when empty, under the keys that
// decodeApp looks up.
nlohmann::ordered_json orderedApp(const App& a)
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["id"] = a.ID;
    o["name"] = a.Name;
    o["path"] = a.Path;
    o["policy"] = a.Policy;
    return o;
}

nlohmann::ordered_json orderedApps(const std::vector<App>& apps)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& a : apps)
        list.push_back(orderedApp(a));
    return list;
}

// Objects come out in ascending key order, as the source map holds them.
nlohmann::ordered_json ordered(const nlohmann::json& v)
{
    if (v.is_object()) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            o[it.key()] = ordered(it.value());
        return o;
    }
    if (v.is_array()) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& item : v)
            a.push_back(ordered(item));
        return a;
    }
    // Each scalar is fetched as its own stored type, so an unsigned value above the int64_t range
    // is not forced through a signed one. Whatever is not listed, null included, becomes null.
    switch (v.type()) {
    case nlohmann::json::value_t::string:
        return v.get<std::string>();
    case nlohmann::json::value_t::boolean:
        return v.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return v.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned:
        return v.get<uint64_t>();
    case nlohmann::json::value_t::number_float:
        return v.get<double>();
    default:
        return nullptr;
    }
}

// Both encode and toOrderedJson build on this record, so a member added here reaches file and wire
// together. It also needs its reader in decodePreferences, or it is lost on the next load.
nlohmann::ordered_json orderedRecord(const Preferences& p)
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["version"] = p.Version;
    o["pinned"] = orderedApps(p.Pinned);
    // An empty undo list is left out, but hasUndo is still written below. That flag, not the
    // presence of the list, tells whether there is something to undo.
    if (!p.Undo.empty())
        o["undo"] = orderedApps(p.Undo);
    o["hasUndo"] = p.HasUndo;
    o["maxIcons"] = p.MaxIcons;
    o["centered"] = p.Centered;
    o["showRunning"] = p.ShowRunning;
    o["autoDedup"] = p.AutoDedup;
    // Absent, empty and non-object backups are all left out, which fits the decoder: it drops an
    // empty object and refuses other types. Load rejects a set dockPersistent without a backup, so
    // the two fields have to agree before a save.
    if (p.DockBackup && p.DockBackup->is_object() && !p.DockBackup->empty())
        o["dockBackup"] = ordered(*p.DockBackup);
    o["dockPersistent"] = p.DockPersistent;
    o["stripShortcut"] = p.StripShortcut;
    return o;
}

// A null value leaves the field as it was, like a missing key.
base::Result<> readText(const nlohmann::json& object, const char* key, const std::string& field, std::string& into)
{
    const auto* v = findKey(object, key);
    if (!v || v->is_null())
        return {};
    // The key is what is looked up, while the field is the full path for the message: key "policy"
    // may be reported as "pinned[3].policy".
    if (!v->is_string())
        return base::fail(wrongType(field, base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本")), *v));
    into = v->get<std::string>();
    return {};
}

base::Result<> readBool(const nlohmann::json& object, const char* key, bool& into)
{
    const auto* v = findKey(object, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_boolean())
        return base::fail(
            wrongType(key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "布尔值（true 或 false）")), *v));
    into = v->get<bool>();
    return {};
}

base::Result<> readInt(const nlohmann::json& object, const char* key, int64_t& into)
{
    const auto* v = findKey(object, key);
    if (!v || v->is_null())
        return {};
    // The conversion result decides, not the JSON type alone. The target is assigned only after it
    // succeeded, so a refused value leaves the field as it was.
    const auto n = base::integerValue(*v);
    if (!n)
        return base::fail(notAnInteger(key, *v));
    into = *n;
    return {};
}

// A list that is present replaces the old one as a whole; nothing is merged. On an error the
// target keeps its previous content.
base::Result<> readApps(const nlohmann::json& object, const char* key, std::vector<App>& into, DecodedLists* decoded)
{
    const auto* v = findKey(object, key);
    if (!v)
        return {};
    // Unlike in the scalar readers, null is a value here: it empties the list, while a missing key
    // keeps it.
    if (v->is_null()) {
        into.clear();
        return {};
    }
    if (!v->is_array())
        return base::fail(wrongType(key, base::translated(QT_TRANSLATE_NOOP("Tolvane", "应用列表")), *v));
    // The lookup goes by the address of the array, so the value must be the very tree the parser
    // filled, not a copy. For such a list the array in the tree is empty, and reading it below
    // would give no apps.
    if (decoded) {
        if (auto it = decoded->find(v); it != decoded->end()) {
            // An item error found during parsing surfaces only here, in its turn: a bad "version"
            // is still reported before a bad "pinned[0]".
            if (!it->second.decoded)
                return it->second.decoded;
            // The apps are moved out of the map, so the same decoded lists serve for one decoding
            // only.
            into = std::move(it->second.apps);
            return {};
        }
    }
    std::vector<App> apps;
    apps.reserve(v->size());
    for (const auto& item : *v) {
        App app;
        // The count of apps read so far is the index of the current item: with two already stored,
        // an error in the next one names "pinned[2]".
        if (auto read = decodeApp(item, app, std::string(key) + "[" + std::to_string(apps.size()) + "]"); !read)
            return read;
        apps.push_back(std::move(app));
    }
    into = std::move(apps);
    return {};
}

// Numbers in the backup pass through a double, as the host has always stored them.
nlohmann::json asDoubles(const nlohmann::json& v)
{
    // Integers beyond 2^53 lose precision here: 9007199254740993 becomes 9007199254740992.
    if (v.is_number())
        return v.get<double>();
    if (v.is_object()) {
        nlohmann::json o = nlohmann::json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            o[it.key()] = asDoubles(it.value());
        return o;
    }
    if (v.is_array()) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& item : v)
            a.push_back(asDoubles(item));
        return a;
    }
    return v;
}

} // namespace

// Plain json sorts its keys, and these four are already in alphabetical order, so the result reads
// the same as orderedApp's.
nlohmann::json toJson(const App& a) { return {{"id", a.ID}, {"name", a.Name}, {"path", a.Path}, {"policy", a.Policy}}; }

// Going through the encoded text keeps one definition of what is left out, such as an empty undo
// list. The members come back sorted by key; toOrderedJson keeps the declared order.
nlohmann::json toJson(const Preferences& p) { return nlohmann::json::parse(encode(p, -1)); }

nlohmann::ordered_json toOrderedJson(const Preferences& p) { return orderedRecord(p); }

std::string encode(const Preferences& p, int indent) { return hostDumpOrdered(orderedRecord(p), indent); }

// A null item succeeds and leaves the app as passed in, so a null in a list becomes an app with
// empty fields.
base::Result<> decodeApp(const nlohmann::json& v, App& into, const std::string& field)
{
    if (v.is_null())
        return {};
    if (!v.is_object())
        return base::fail(wrongType(field, base::translated(QT_TRANSLATE_NOOP("Tolvane", "应用对象")), v));
    // This starts as success and takes only the first failure. If "id" and "path" both have a
    // wrong type, the error names "id", while "name" and "policy" are still read.
    base::Result<> first;
    for (const auto& [key, member] : {std::pair {"id", &into.ID}, std::pair {"name", &into.Name},
                                      std::pair {"path", &into.Path}, std::pair {"policy", &into.Policy}}) {
        if (auto read = readText(v, key, field + "." + key, *member); !read && first)
            first = std::move(read);
    }
    return first;
}

base::Result<> decodePreferences(const nlohmann::json& v, Preferences& into, DecodedLists* decoded)
{
    if (v.is_null())
        return {};
    if (!v.is_object())
        return base::fail(wrongType(base::translated(QT_TRANSLATE_NOOP("Tolvane", "整个文件")),
                                    base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象")), v));
    // All reading goes into a copy that starts from the caller's values, so missing keys keep the
    // defaults and a failure halfway changes nothing. Each step runs only while the ones before
    // succeeded, so the order below decides which error is reported.
    Preferences p = into;
    base::Result<> read;
    if (read)
        read = readInt(v, "version", p.Version);
    if (read)
        read = readApps(v, "pinned", p.Pinned, decoded);
    if (read)
        read = readApps(v, "undo", p.Undo, decoded);
    if (read)
        read = readBool(v, "hasUndo", p.HasUndo);
    if (read)
        read = readInt(v, "maxIcons", p.MaxIcons);
    if (read)
        read = readBool(v, "centered", p.Centered);
    if (read)
        read = readBool(v, "showRunning", p.ShowRunning);
    if (read)
        read = readBool(v, "autoDedup", p.AutoDedup);
    if (read) {
        if (const auto* backup = findKey(v, "dockBackup")) {
            // Null removes a backup the record already had, whereas a missing key keeps it.
            if (backup->is_null()) {
                p.DockBackup.reset();
            } else if (!backup->is_object()) {
                read = base::fail(
                    wrongType("dockBackup", base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象")), *backup));
            } else if (backup->empty()) {
                p.DockBackup.reset(); // an empty backup is no backup
            } else {
                p.DockBackup = asDoubles(*backup);
            }
        }
    }
    if (read)
        read = readBool(v, "dockPersistent", p.DockPersistent);
    if (read)
        read = readText(v, "stripShortcut", "stripShortcut", p.StripShortcut);
    if (read)
        into = std::move(p);
    return read;
}

} // namespace config

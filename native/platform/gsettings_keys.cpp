// GSettings values converted to and from JSON, and all-or-nothing writes through delay/apply.
#include "native/platform/gsettings_keys.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "native/platform/gio_library.h"

namespace tabulo {

namespace {

// Reads and writes GSettings keys as JSON, with null standing for a missing key, an unset user
// value or an unsupported type. openSettings() looks the schema up first, and the readers test for
// the key, because GLib ends the program when asked for an unknown one. writeKeys() converts and
// checks its values before touching the settings, then applies them together or reverts. Apart
// from opening, access assumes GIO is loaded, which an existing GSettings object implies.
struct SchemaRelease {
    void operator()(GSettingsSchema* schema) const { gio::library()->settings_schema_unref(schema); }
};
using SchemaHandle = std::unique_ptr<GSettingsSchema, SchemaRelease>;

SchemaHandle lookupSchema(const char* schemaId)
{
    const gio::Library* gio = gio::library();
    GSettingsSchemaSource* source = gio ? gio->settings_schema_source_get_default() : nullptr;
    if (!source)
        return nullptr;
    // TRUE searches the parent sources too; the schema found comes with a reference that the
    // handle releases.
    return SchemaHandle(gio->settings_schema_source_lookup(source, schemaId, TRUE));
}

nlohmann::json fromVariant(GVariant* value)
{
    if (!value)
        return nullptr;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
        return static_cast<bool>(g_variant_get_boolean(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
        return g_variant_get_int32(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
        return g_variant_get_uint32(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE))
        return g_variant_get_double(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
        auto list = nlohmann::json::array();
        gsize count = 0;
        // The array is newly allocated but its strings belong to the variant, so g_free takes the
        // array alone, once the strings are copied.
        const gchar** items = g_variant_get_strv(value, &count);
        for (gsize i = 0; i < count; ++i)
            list.push_back(items[i]);
        g_free(items);
        return list;
    }
    return nullptr;
}

// Numbers from the backup come back as doubles; only whole numbers in range fit an integer key.
template <class Int>
std::optional<Int> wholeNumber(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    double number = value.get<double>();
    // For gint32, 48.0 becomes 48 while 48.5 and 3e9 give nothing. The range test must precede the
    // cast, since converting an out-of-range double to an integer is undefined.
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < static_cast<double>(std::numeric_limits<Int>::min())
        || number > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(number);
}

// Null for a JSON value of the wrong kind or a key type not handled here, string arrays included;
// writeKeys() then refuses the whole batch.
GVariant* toVariant(const nlohmann::json& value, const GVariantType* type)
{
    if (g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN))
        return value.is_boolean() ? g_variant_new_boolean(value.get<bool>()) : nullptr;
    if (g_variant_type_equal(type, G_VARIANT_TYPE_INT32)) {
        auto number = wholeNumber<gint32>(value);
        return number ? g_variant_new_int32(*number) : nullptr;
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_UINT32)) {
        auto number = wholeNumber<guint32>(value);
        return number ? g_variant_new_uint32(*number) : nullptr;
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_DOUBLE)) {
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            return nullptr;
        return g_variant_new_double(value.get<double>());
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING))
        return value.is_string() ? g_variant_new_string(value.get<std::string>().c_str()) : nullptr;
    return nullptr;
}

bool hasKey(const gio::Library& gio, GSettings* settings, const char* key)
{
    GSettingsSchema* schema = nullptr;
    // Reading the property adds a reference to the schema, released below whether or not the key
    // exists.
    gio.object_get(settings, "settings-schema", &schema, nullptr);
    bool found = schema && gio.settings_schema_has_key(schema, key);
    if (schema)
        gio.settings_schema_unref(schema);
    return found;
}

// A checked value for the key, or nullptr; the caller owns a floating reference.
GVariant* checkedValue(const gio::Library& gio, GSettings* settings, const char* key, const nlohmann::json& value)
{
    GSettingsSchema* schema = nullptr;
    gio.object_get(settings, "settings-schema", &schema, nullptr);
    if (!schema)
        return nullptr;
    GVariant* result = nullptr;
    if (gio.settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey* schemaKey = gio.settings_schema_get_key(schema, key);
        result = toVariant(value, gio.settings_schema_key_get_value_type(schemaKey));
        if (result) {
            // A new variant is floating; sinking it makes a full reference, so the unref below
            // frees a rejected value and the caller must unref an accepted one.
            g_variant_ref_sink(result);
            // The type already matches; this tests the limits or choices the schema declares for
            // the key.
            if (!gio.settings_schema_key_range_check(schemaKey, result)) {
                g_variant_unref(result);
                result = nullptr;
            }
        }
        gio.settings_schema_key_unref(schemaKey);
    }
    gio.settings_schema_unref(schema);
    return result;
}

// Without dconf's module GIO quietly keeps settings in memory: nothing would reach the dock, so
// that is a failed save unless the memory backend was asked for.
bool backendPersists(const gio::Library& gio)
{
    const char* asked = std::getenv("GSETTINGS_BACKEND");
    if (asked && std::strcmp(asked, "memory") == 0)
        return true;
    GSettingsBackend* backend = gio.settings_backend_get_default();
    // The memory backend has no public type to test against, so it is recognised by its type name.
    bool persists = std::strcmp(gio.type_name(G_TYPE_FROM_INSTANCE(backend)), "GMemorySettingsBackend") != 0;
    gio.object_unref(backend);
    return persists;
}

} // namespace

// A GSettings object exists only once GIO is open.
void SettingsRelease::operator()(GSettings* settings) const { gio::ObjectRelease()(settings); }

SettingsHandle openSettings(const char* schemaId, const char* path)
{
    SchemaHandle schema = lookupSchema(schemaId);
    if (!schema)
        return nullptr;
    // A relocatable schema needs a path and a fixed one must not get another.
    const gio::Library& gio = *gio::library();
    const char* fixed = gio.settings_schema_get_path(schema.get());
    if (!fixed && !path)
        return nullptr;
    // A fixed schema uses its own path and the caller's is ignored; the null backend means the
    // default one.
    return SettingsHandle(gio.settings_new_full(schema.get(), nullptr, fixed ? nullptr : path));
}

nlohmann::json effectiveValue(GSettings* settings, const char* key)
{
    const gio::Library& gio = *gio::library();
    if (!hasKey(gio, settings, key))
        return nullptr;
    // An existing key yields the user's value or the default, so the result needs no null check.
    GVariant* value = gio.settings_get_value(settings, key);
    nlohmann::json json = fromVariant(value);
    g_variant_unref(value);
    return json;
}

nlohmann::json userValue(GSettings* settings, const char* key)
{
    const gio::Library& gio = *gio::library();
    if (!hasKey(gio, settings, key))
        return nullptr;
    // Null when the user has not set the key. writeKeys() takes that as a reset, so writing it
    // back leaves the key unset.
    GVariant* value = gio.settings_get_user_value(settings, key);
    nlohmann::json json = fromVariant(value);
    if (value)
        g_variant_unref(value);
    return json;
}

bool writeKeys(GSettings* settings, const KeyWrites& writes)
{
    const gio::Library& gio = *gio::library();
    std::map<std::string, GVariant*> values;
    bool ok = backendPersists(gio);
    for (const auto& [key, value] : writes) {
        if (!ok)
            break;
        if (!hasKey(gio, settings, key.c_str()) || !gio.settings_is_writable(settings, key.c_str())) {
            ok = false;
            break;
        }
        // Null asks for a reset: there is no value to check, but the key must exist and be
        // writable.
        if (value.is_null())
            continue;
        GVariant* checked = checkedValue(gio, settings, key.c_str(), value);
        if (!checked) {
            ok = false;
            break;
        }
        values[key] = checked;
    }
    // Nothing has been changed up to here, so a refused batch needs no undoing.
    if (ok) {
        // Delayed mode hands the keys to the backend as one change, so a dock never sees half of it.
        gio.settings_delay(settings);
        // After one failed set ok stays false, and the revert drops the changes queued so far,
        // resets included.
        for (const auto& [key, value] : writes) {
            if (value.is_null())
                gio.settings_reset(settings, key.c_str());
            else
                ok = gio.settings_set_value(settings, key.c_str(), values[key]) && ok;
        }
        if (ok)
            gio.settings_apply(settings);
        else
            gio.settings_revert(settings);
        // Writes are asynchronous; without waiting here, a process that exits soon afterwards
        // could lose them.
        gio.settings_sync();
    }
    // Runs on failure too, releasing the references checkedValue() returned for the keys that had
    // passed.
    for (auto& [key, value] : values)
        g_variant_unref(value);
    return ok;
}

} // namespace tabulo

// Reduce motion from org.gnome.desktop.interface enable-animations, followed through GSettings.
#include "native/platform/gio_library.h"
#include "native/platform/motion_setting.h"

namespace tabulo {
namespace {

// Reads one boolean GSettings key and answers with its inverse: animations on means motion is not
// reduced. The factory goes from library to schema source to schema to key, and a step that yields
// nothing ends in the fallback object that answers false. Only for a key known to exist is a
// settings object made, and its reference passes to the class that caches the value.
constexpr const char* schemaId = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";

class Unreadable final : public MotionSetting {
public:
    bool reduceMotion() const override { return false; }
    void setObserver(std::function<void()>) override { }
};

class GSettingsMotion final : public MotionSetting {
public:
    GSettingsMotion(const gio::Library& gio, GSettings* settings)
        : gio_(gio)
        , settings_(settings)
    {
        reduced_ = !gio_.settings_get_boolean(settings_, animationsKey);
        handler_ = gio_.signal_connect_data(settings_, "changed::enable-animations",
                                            G_CALLBACK(&GSettingsMotion::changed), this, nullptr, GConnectFlags(0));
    }
    ~GSettingsMotion() override
    {
        // The handler holds a bare pointer to this object, so it goes first: the settings object
        // lives on if anything else still references it.
        gio_.signal_handler_disconnect(settings_, handler_);
        gio_.object_unref(settings_);
    }

    bool reduceMotion() const override { return reduced_; }
    void setObserver(std::function<void()> observer) override { observer_ = std::move(observer); }

private:
    static void changed(GSettings* settings, const char*, gpointer self)
    {
        auto* motion = static_cast<GSettingsMotion*>(self);
        motion->reduced_ = !motion->gio_.settings_get_boolean(settings, animationsKey);
        // Called through a copy, so an observer that calls setObserver does not destroy the
        // function it is running in.
        if (auto observer = motion->observer_)
            observer();
    }

    const gio::Library& gio_;
    GSettings* settings_;
    gulong handler_ = 0;
    bool reduced_ = false;
    std::function<void()> observer_;
};

} // namespace

std::unique_ptr<MotionSetting> makeMotionSetting(const std::string& schemaDirectory)
{
    const gio::Library* gio = gio::library();
    if (!gio)
        return std::make_unique<Unreadable>();
    // g_settings_new() aborts the process on a missing schema: look it up first.
    GSettingsSchemaSource* source = nullptr;
    if (schemaDirectory.empty()) {
        // The default source is borrowed, while one made from a directory is ours; the extra
        // reference lets the single unref below serve both.
        source = gio->settings_schema_source_get_default();
        if (source)
            gio->settings_schema_source_ref(source);
    } else {
        source = gio->settings_schema_source_new_from_directory(schemaDirectory.c_str(), nullptr, FALSE, nullptr);
    }
    if (!source)
        return std::make_unique<Unreadable>();
    GSettingsSchema* schema = gio->settings_schema_source_lookup(source, schemaId, TRUE);
    gio->settings_schema_source_unref(source);
    if (!schema)
        return std::make_unique<Unreadable>();
    // Reading a key that the schema lacks aborts too, so it is checked before any settings object
    // exists.
    const bool hasKey = gio->settings_schema_has_key(schema, animationsKey);
    GSettings* settings = hasKey ? gio->settings_new_full(schema, nullptr, nullptr) : nullptr;
    gio->settings_schema_unref(schema);
    if (!settings)
        return std::make_unique<Unreadable>();
    return std::make_unique<GSettingsMotion>(*gio, settings);
}

} // namespace tabulo

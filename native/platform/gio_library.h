// GIO and GObject, opened on first use instead of with this library.
#pragma once

#include <string>

#include "base/result.h"

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

namespace tabulo::gio {

// clang-format off
// Each function this program calls, by its name without the g_ prefix.
#define TABULO_GIO_FUNCTIONS(X)                                                                                      \
    X(object_unref) X(object_get) X(signal_connect_data) X(signal_handler_disconnect) X(type_check_instance_is_a)    \
    X(type_name)                                                                                                      \
    X(app_info_get_all) X(app_info_get_commandline) X(app_info_get_icon) X(app_info_get_id) X(app_info_get_name)     \
    X(app_launch_context_new)                                                                                         \
    X(desktop_app_info_get_type) X(desktop_app_info_new) X(desktop_app_info_new_from_filename)                       \
    X(desktop_app_info_get_filename) X(desktop_app_info_get_startup_wm_class) X(desktop_app_info_get_nodisplay) X(desktop_app_info_launch_uris_as_manager) \
    X(file_get_path) X(file_icon_get_type) X(file_icon_get_file) X(themed_icon_get_type) X(themed_icon_get_names)    \
    X(settings_new_full) X(settings_get_value) X(settings_get_user_value) X(settings_get_boolean) X(settings_set_value) \
    X(settings_reset) X(settings_is_writable) X(settings_delay) X(settings_apply) X(settings_revert) X(settings_sync) \
    X(settings_backend_get_default)                                                                                   \
    X(settings_schema_source_get_default) X(settings_schema_source_new_from_directory) X(settings_schema_source_ref) \
    X(settings_schema_source_unref) X(settings_schema_source_lookup)                                                 \
    X(settings_schema_unref) X(settings_schema_get_path) X(settings_schema_has_key) X(settings_schema_get_key)       \
    X(settings_schema_key_get_value_type) X(settings_schema_key_range_check) X(settings_schema_key_unref)
// clang-format on

struct Library {
#define TABULO_GIO_MEMBER(name) decltype(&::g_##name) name = nullptr;
    TABULO_GIO_FUNCTIONS(TABULO_GIO_MEMBER)
#undef TABULO_GIO_MEMBER

    // G_TYPE_CHECK_INSTANCE_TYPE, which would call into GObject directly.
    bool isA(gpointer instance, GType type) const
    {
        return instance && type_check_instance_is_a(static_cast<GTypeInstance*>(instance), type);
    }
};

// GIO, opened by whichever thread asks first. Null when it cannot be opened; available() says why.
// Loaded with this library, GIO and what it needs (GObject, libmount, libselinux, libblkid) held
// the strip's first frame up by about 4 ms, and that frame needs none of it.
const Library* library();
base::Result<> available();

// Releases a GObject reference; for handles, which exist only once the library is open.
struct ObjectRelease {
    void operator()(gpointer object) const { library()->object_unref(object); }
};

} // namespace tabulo::gio

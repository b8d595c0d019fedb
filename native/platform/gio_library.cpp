// Opening GIO by its stable name and resolving each function once.
#include "native/platform/gio_library.h"
#include "base/i18n.h"

#include <dlfcn.h>

namespace tabulo::gio {

namespace {

struct Opened {
    Library library;
    std::string error;
    bool ok = false;
};

Opened open()
{
    Opened opened;
    // Never closed: GObject types cannot be unregistered, and handles outlive any caller.
    void* handle = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        opened.error = std::string(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法加载 GIO：")))
            + (why ? why : "libgio-2.0.so.0");
        return opened;
    }
    // dlsym looks through GIO's own dependencies too, GObject among them.
#define TABULO_GIO_RESOLVE(name)                                                                                       \
    opened.library.name = reinterpret_cast<decltype(&::g_##name)>(dlsym(handle, "g_" #name));                          \
    if (!opened.library.name) {                                                                                        \
        opened.error = "GIO 缺少函数 g_" #name;                                                                        \
        return opened;                                                                                                 \
    }
    TABULO_GIO_FUNCTIONS(TABULO_GIO_RESOLVE)
#undef TABULO_GIO_RESOLVE
    opened.ok = true;
    return opened;
}

const Opened& opened()
{
    static const Opened once = open();
    return once;
}

} // namespace

const Library* library() { return opened().ok ? &opened().library : nullptr; }

base::Result<> available() { return opened().ok ? base::Result<>() : base::fail(opened().error); }

} // namespace tabulo::gio

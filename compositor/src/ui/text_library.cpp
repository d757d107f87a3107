// Loading pango, cairo and the libraries behind them the first time text is drawn.

#include "ui/text_library.hpp"

#include <dlfcn.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"ui"};

// pangocairo needs pango and cairo, so its handle finds the functions of
// all three. Kept local: nothing else resolves symbols against the stack.
constexpr const char* kLibrary = "libpangocairo-1.0.so.0";

struct Loaded {
    TextLibrary functions;
    bool ok = false;
};

Loaded load() {
    Loaded loaded;
    void* handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        kLog.error("cannot load the text libraries ({}): no text or icons are drawn", error ? error : kLibrary);
        return loaded;
    }
    bool complete = true;
#define BRIVEL_TEXT_RESOLVE(name)                                                                                      \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    if (!loaded.functions.name) {                                                                                      \
        kLog.error("the text libraries lack {}: no text or icons are drawn", #name);                                   \
        complete = false;                                                                                              \
    }
    BRIVEL_TEXT_FUNCTIONS(BRIVEL_TEXT_RESOLVE)
#undef BRIVEL_TEXT_RESOLVE
    // The handle stays open for the life of the process.
    loaded.ok = complete;
    return loaded;
}

} // namespace

const TextLibrary* textLibrary() {
    static const Loaded loaded = load();
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace halvoren

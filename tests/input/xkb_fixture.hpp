#pragma once
// Keymaps and a wlroots keyboard without a backend, for the keyboard tests.

#include <memory>
#include <string>

#include <xkbcommon/xkbcommon.h>

#include "input/xkb_names.hpp"

namespace halvoren::test {

struct XkbContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct XkbKeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, XkbKeymapDeleter>;

inline xkb_context* testXkbContext() {
    static std::unique_ptr<xkb_context, XkbContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    return context.get();
}

// A keymap of the build root's xkb-data, e.g. keymapOf("ru,us").
inline KeymapPtr keymapOf(const std::string& layout, const std::string& variant = {}, const std::string& options = {}) {
    return KeymapPtr(keymapFromNames(testXkbContext(), XkbNames{layout, variant, options, {}}));
}

inline KeymapPtr keymapFromText(const char* text) {
    return KeymapPtr(
        xkb_keymap_new_from_string(testXkbContext(), text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

} // namespace halvoren::test

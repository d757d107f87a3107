// The client's text forms of the replies of the window, workspace, submap, layer and keyboard-layout queries.

#include "ipc/ipc_printers.hpp"

#include <format>
#include <stdexcept>

#include "app/text_format.hpp"
#include "ipc/ipc_print_support.hpp"

namespace halvoren {

using nlohmann::json;
using namespace print;

// Expects the list of windows. A single window goes to printWindowRow directly, since forEachItem
// would visit the values inside it.
void printWindows(const json& data) { forEachItem(data, printWindowRow); }

void printWindowRow(const json& entry) {
    // Focus hides urgency: a window with both flags gets "*". The blank keeps the column width the
    // same.
    const char* marker = flag(entry, "focused") ? "*" : flag(entry, "urgent") ? "!" : " ";
    const char* xwayland = flag(entry, "xwayland") ? "[Xwayland] " : "";
    auto appId = textOrDash(entry, "app_id");
    auto title = textOrDash(entry, "title");
    // Floating is tested first, so a window that is both floating and tabbed shows "float".
    const char* kind = flag(entry, "floating") ? "float" : flag(entry, "tabbed") ? "tab" : "tile";
    auto w = integer(entry, "w"), h = integer(entry, "h"), x = integer(entry, "x"), y = integer(entry, "y");
    auto tag = text(entry, "xdg_tag");
    auto contentType = text(entry, "content_type", "none");
    auto scratchpad = text(entry, "scratchpad");
    bool minimized = flag(entry, "minimized");
    // Size and signed offsets run together, as in [tile 800x600+10-20]. The bracketed notes after
    // it appear only when they have something to say; a missing content type counts as "none".
    line(formatText("{}{}{}\t{}\t[{} {}x{}{:+}{:+}]{}{}{}{}", marker, xwayland, appId, title, kind, w, h, x, y,
                    tag.empty() ? "" : " [xdg_tag=" + tag + "]",
                    contentType == "none" ? "" : " [content_type=" + contentType + "]",
                    scratchpad.empty() ? "" : " [scratchpad=" + scratchpad + "]", minimized ? " [minimized]" : ""));
}

// Active and focused are separate marks: a star in front for active, a word at the end for
// focused. A row reads like "* A: 2 [tile] (focused)".
void printWorkspaces(const json& data) {
    forEachItem(data, [](const json& workspace) {
        const char* active = flag(workspace, "active") ? "*" : " ";
        auto output = textOrDash(workspace, "output");
        auto name = textOrDash(workspace, "name");
        auto layout = text(workspace, "layout", "unknown");
        const char* focused = flag(workspace, "focused") ? " (focused)" : "";
        line(formatText("{} {}: {} [{}]{}", active, output, name, layout, focused));
    });
}

void printSubmap(const json& data) {
    // An empty name and no name are different: null prints nothing, while an empty string prints
    // "unnamed". The check also keeps get_ref below from throwing.
    if (!data.is_string()) return;
    const auto& name = data.get_ref<const std::string&>();
    line(name.empty() ? "unnamed" : name);
}

void printLayers(const json& data) {
    forEachItem(data, [](const json& layer) {
        auto name = text(layer, "layer");
        auto nameSpace = textOrDash(layer, "namespace");
        auto output = textOrDash(layer, "output");
        line(formatText("{}\t{}\t{}\t{}", name, nameSpace, output, flag(layer, "mapped") ? "yes" : "no"));
    });
}

// A missing index counts as 0, so the first layout gets the star. An index past the end of the
// list marks none.
void printKeyboardLayouts(const json& data) {
    uint64_t current = data.value("current_index", uint64_t(0));
    const json& names = data.at("names");
    if (names.is_null()) return;
    // size() also answers for other types, giving 1 for a plain string, so the type is checked
    // before the loop to fail with a clear message.
    if (!names.is_array()) throw std::invalid_argument("\"names\" is not a list");
    for (size_t i = 0; i < names.size(); ++i) {
        auto name = names[i].get<std::string>();
        line(formatText("{} {}", i == current ? "*" : " ", name.empty() ? "-" : name));
    }
}

void printOutputName(const json& data) { line(data.get<std::string>()); }

std::string joinNames(const json& names) {
    std::string joined;
    forEachItem(names, [&](const json& name) {
        // Tests the text so far, not the position, so leading empty names leave no separator: ""
        // and "a" give "a".
        if (!joined.empty()) joined += ", ";
        joined += name.get<std::string>();
    });
    return joined.empty() ? "none" : joined;
}

} // namespace halvoren

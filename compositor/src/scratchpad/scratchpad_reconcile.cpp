// Bringing the set of scratchpads in line with a reloaded configuration:
// scratchpads no longer configured give their windows back and go, new
// names start empty, the others keep everything.

#include "scratchpad/scratchpad_manager.hpp"

#include <algorithm>
#include <set>

#include "config/config_store.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/view.hpp"

namespace halvoren {

void ScratchpadManager::reconcileConfig() {
    std::set<std::string, std::less<>> wanted;
    for (const auto& scratchpad : config().scratchpads) wanted.insert(scratchpad.name);
    if (wanted.empty()) wanted.insert("default");

    std::vector<std::string> dropped;
    for (const auto& [name, scratchpad] : scratchpads_)
        if (!wanted.contains(name)) dropped.push_back(name);

    bool changed = false;
    for (const std::string& name : dropped) {
        const Scratchpad* scratchpad = findScratchpad(name);
        Output* output = scratchpad ? scratchpad->output : nullptr;
        if (scratchpad && scratchpad->visible) {
            setVisible(name, false, Fade::Instant);
            changed = true;
        }
        std::vector<View*> members;
        for (const Entry& entry : entries_)
            if (entry.scratchpad == name && entry.view) members.push_back(entry.view);
        if (std::any_of(members.begin(), members.end(), [this](const View* v) { return host_.draggingWindow(v); }))
            host_.endPointerDrag();
        for (View* view : members) changed = restoreView(view, output, false, nullptr) || changed;
        scratchpads_.erase(name);
    }
    for (const std::string& name : wanted) scratchpads_.try_emplace(name);
    if (changed) host_.refocusAnywhere();
}

} // namespace halvoren

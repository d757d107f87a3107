#include "scratchpad/scratchpad_rules.hpp"

#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {

bool admitByWindowRule(Server& server, View& view, std::string_view name) {
    if (!server.scratchpads || !view.mapped) return false;
    ScratchpadManager& manager = *server.scratchpads;
    Output* preferred = server.outputFromWlr(server.preferredOutput());
    ScratchpadManager::AutomaticAdmission context;
    context.homeOutput = view.currentOutput();
    Output* output = manager.presentationOutput(name, preferred);
    if (const ScratchpadManager::Scratchpad* scratchpad = manager.findScratchpad(name); scratchpad && scratchpad->output)
        output = scratchpad->output;
    return manager.assignAutomatic(&view, name, output, context);
}

} // namespace halvoren

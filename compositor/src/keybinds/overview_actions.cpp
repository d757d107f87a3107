// Handlers of the actions that open, close and toggle the overview. They
// always succeed: an overview that cannot open (a locked session) stays shut.

#include "keybinds/action_handlers.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

template <void (Overview::*operation)()>
bool actionOverview(Server& server, const Keybind&, std::string*) {
    if (server.overview) (server.overview.get()->*operation)();
    return true;
}

constexpr ActionSlot kOverviewActions[] = {
    {KeybindAction::OverviewOpen, actionOverview<&Overview::open>},
    {KeybindAction::OverviewClose, actionOverview<&Overview::close>},
    {KeybindAction::OverviewToggle, actionOverview<&Overview::toggle>},
};

} // namespace

void registerOverviewActions(ActionHandlerTable& table) { table.add(kOverviewActions); }

} // namespace halvoren

// What the rest of the compositor hears of a change of a window's state:
// the control socket's coalesced "windows" event and the overview's hook
// for that kind of change, told from here for every kind.

#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

struct StateNotices {
    // The control socket lists what changed.
    bool windowsEvent;
    // What the overview is told, if anything; some only while it is open.
    void (Overview::*hook)(View*);
    bool whileOpen;
};

// By View::StateChange.
// clang-format off
constexpr StateNotices kStateNotices[] = {
    /* Listed      */ {true,  nullptr,                              false},
    /* Presented   */ {false, &Overview::onViewPresentationChanged, false},
    /* Shown       */ {true,  &Overview::onViewPresentationChanged, false},
    /* Floating    */ {true,  &Overview::onViewFloatingChanged,     false},
    /* Pinned      */ {true,  &Overview::onViewPinnedChanged,       false},
    /* Workspace   */ {false, &Overview::onViewWorkspaceChanged,    true},
    /* Attachments */ {false, &Overview::onViewAttachmentsChanged,  false},
};
// clang-format on

} // namespace

void View::announce(StateChange change) {
    const StateNotices& notices = kStateNotices[static_cast<size_t>(change)];
    if (notices.windowsEvent) server.scheduleIpcWindowsEvent();
    Overview* overview = server.overview.get();
    if (notices.hook && overview && (!notices.whileOpen || overview->isOpen())) (overview->*notices.hook)(this);
}

} // namespace halvoren

// What the rest of the compositor hears of a change of a window's state:
// the control socket's coalesced "windows" event and the overview's hook
// for that kind of change, told from here for every kind, and the batch
// that tells the notices of an operation made of others once each.

#include "view/view_notices.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

StateNoticeWatch& noticeWatch() {
    static StateNoticeWatch watch;
    return watch;
}

template <typename Change>
struct StateNotices {
    // The kind of change the row is for; the rows go in the order of the kinds.
    Change change;
    // The control socket lists what changed.
    bool windowsEvent;
    // What the overview is told, if anything; some only while it is open.
    void (Overview::*hook)(View*);
    bool whileOpen;
};

// Whether the table holds one row for each kind of change up to `count`,
// each at the place of its kind.
template <typename Change, size_t N>
constexpr bool oneRowPerKind(const StateNotices<Change> (&rows)[N], Change count) {
    if (N != static_cast<size_t>(count)) return false;
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].change) != i) return false;
    return true;
}

} // namespace

void setStateNoticeWatchForTesting(StateNoticeWatch watch) { noticeWatch() = std::move(watch); }

View::NoticeBatch::NoticeBatch(View& view) : view_(view) { ++view_.noticeBatches_; }

View::NoticeBatch::~NoticeBatch() {
    if (--view_.noticeBatches_ > 0) return;
    // Taken first: a hook that changes the window again tells of that itself.
    const PendingNotices pending = std::exchange(view_.pendingNotices_, {});
    for (uint8_t i = 0; i < pending.count; ++i) view_.tellNotice(pending.kinds[i]);
}

void View::announce(StateChange change) {
    if (noticeBatches_ == 0) {
        tellNotice(change);
        return;
    }
    PendingNotices& pending = pendingNotices_;
    const auto told = pending.kinds.begin() + pending.count;
    if (std::find(pending.kinds.begin(), told, change) == told) pending.kinds[pending.count++] = change;
}

void View::tellNotice(StateChange change) {
    using C = StateChange;
    // clang-format off
    static constexpr StateNotices<StateChange> kStateNotices[] = {
        {C::Listed,      true,  nullptr,                              false},
        {C::Presented,   false, &Overview::onViewPresentationChanged, false},
        {C::Shown,       true,  &Overview::onViewPresentationChanged, false},
        {C::Floating,    true,  &Overview::onViewFloatingChanged,     false},
        {C::Pinned,      true,  &Overview::onViewPinnedChanged,       false},
        {C::Workspace,   true,  &Overview::onViewWorkspaceChanged,    true},
        {C::Attachments, false, &Overview::onViewAttachmentsChanged,  false},
        // A fullscreen window's card lies above the others of its workspace:
        // the overview lays its output out again, and the labels with it.
        {C::Fullscreen,  true,  &Overview::onViewPinnedChanged,       false},
    };
    // clang-format on
    static_assert(oneRowPerKind(kStateNotices, C::Count), "kStateNotices has one row per StateChange, in its order");

    if (const StateNoticeWatch& watch = noticeWatch()) watch(*this, change);
    const StateNotices<StateChange>& notices = kStateNotices[static_cast<size_t>(change)];
    if (notices.windowsEvent) server.scheduleIpcWindowsEvent();
    Overview* overview = server.overview.get();
    if (notices.hook && overview && (!notices.whileOpen || overview->isOpen())) (overview->*notices.hook)(this);
}

} // namespace halvoren

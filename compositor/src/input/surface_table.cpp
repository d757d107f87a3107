// A text kept per Wayland surface, dropped with its surface.

#include "input/surface_table.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "app/listener.hpp"

namespace halvoren {

void SurfaceTable::set(wlr_surface* surface, std::string_view text) {
    if (!surface) return;
    // An existing entry only changes its text, so a surface never gets a second destroy listener.
    if (auto it = entries_.find(surface); it != entries_.end()) {
        it->second->text = text;
        return;
    }
    // Held by pointer so that the linked listener keeps its address when the map rehashes.
    auto entry = std::make_unique<Entry>();
    entry->owner = this;
    entry->surface = surface;
    entry->text = text;
    entry->surfaceDestroyListener.notify = onSurfaceDestroy;
    wl_signal_add(&surface->events.destroy, &entry->surfaceDestroyListener);
    entries_.emplace(surface, std::move(entry));
}

// An entry with an empty text yields an empty view, not nullopt.
std::optional<std::string_view> SurfaceTable::get(wlr_surface* surface) const {
    if (!surface) return std::nullopt;
    auto it = entries_.find(surface);
    if (it == entries_.end()) return std::nullopt;
    return std::string_view(it->second->text);
}

void SurfaceTable::erase(wlr_surface* surface) {
    if (!surface) return;
    if (auto it = entries_.find(surface); it != entries_.end()) destroyEntry(*it->second);
}

// Each round starts again from begin(), because destroyEntry erases the element.
void SurfaceTable::clear() {
    while (!entries_.empty()) destroyEntry(*entries_.begin()->second);
}

void SurfaceTable::onSurfaceDestroy(wl_listener* listener, void*) {
    Entry* entry = wl_container_of(listener, entry, surfaceDestroyListener);
    entry->owner->destroyEntry(*entry);
}

// The listener is unlinked first, since erasing frees the entry that contains it. The reference is
// dead afterwards.
void SurfaceTable::destroyEntry(Entry& entry) {
    removeListener(entry.surfaceDestroyListener);
    entries_.erase(entry.surface);
}

} // namespace halvoren

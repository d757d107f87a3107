#pragma once
// A text kept per Wayland surface; an entry goes away with its surface.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <wayland-server-core.h>

struct wlr_surface;

namespace halvoren {

class SurfaceTable {
public:
    SurfaceTable() = default;
    ~SurfaceTable() { clear(); }
    SurfaceTable(const SurfaceTable&) = delete;
    SurfaceTable& operator=(const SurfaceTable&) = delete;

    // Sets the surface's text, watching the surface on first use.
    void set(wlr_surface* surface, std::string_view text);
    // The surface's text; valid until the entry changes or goes.
    std::optional<std::string_view> get(wlr_surface* surface) const;
    bool contains(wlr_surface* surface) const { return surface && entries_.contains(surface); }
    void erase(wlr_surface* surface);
    void clear();
    size_t size() const { return entries_.size(); }

    struct Entry {
        SurfaceTable* owner = nullptr;
        wlr_surface* surface = nullptr;
        std::string text;
        wl_listener surfaceDestroyListener{};
    };

private:
    static void onSurfaceDestroy(wl_listener* listener, void* data);
    void destroyEntry(Entry& entry);

    std::unordered_map<wlr_surface*, std::unique_ptr<Entry>> entries_;
};

// The layout a surface had when it last lost keyboard focus.
class SurfaceLayoutMemory {
public:
    void remember(wlr_surface* surface, std::string_view name) {
        if (surface && !name.empty()) table_.set(surface, name);
    }
    std::optional<std::string_view> recall(wlr_surface* surface) const { return table_.get(surface); }
    void forget(wlr_surface* surface) { table_.erase(surface); }
    void clear() { table_.clear(); }

private:
    SurfaceTable table_;
};

// The surfaces for which the user switched shortcuts off by hand.
class ManualShortcutsInhibit {
public:
    bool enabled(wlr_surface* surface) const { return table_.contains(surface); }
    void enable(wlr_surface* surface) {
        if (surface && !enabled(surface)) table_.set(surface, {});
    }
    void disable(wlr_surface* surface) { table_.erase(surface); }
    void clear() { table_.clear(); }

private:
    SurfaceTable table_;
};

} // namespace halvoren

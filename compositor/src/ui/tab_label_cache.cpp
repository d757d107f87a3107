// Rendered title and tab labels of recent requests, the least recently used evicted first.

#include "ui/tab_label_cache.hpp"

#include <algorithm>
#include <format>

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "app/text_format.hpp"

namespace halvoren {

// Renders each label once and hands out the stored image on later requests. A list keeps the
// entries in order of use and a map finds them by key. Capacity is at least 1, so eviction always
// has an entry to take.
TabLabelCache::TabLabelCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

TabLabelCache::~TabLabelCache() {
    for (Entry& entry : entries_) wlr_buffer_drop(entry.result.buffer);
}

std::shared_ptr<TabLabelCache> TabLabelCache::shared() {
    // Held weakly, so the cache is freed with its last user and made anew on the next call.
    static std::weak_ptr<TabLabelCache> instance;
    if (auto held = instance.lock()) return held;
    auto made = std::make_shared<TabLabelCache>(256);
    instance = made;
    return made;
}

const TextBufferResult* TabLabelCache::label(const TabLabelRequest& request) {
    if (request.text.empty() || request.width <= 0) return nullptr;
    std::string markup =
        formatText("<span foreground='{}'>{}</span>", rgbaHex(request.color), escapeMarkup(request.text));
    std::string key = formatText("{}\x1f{}\x1f{}\x1f{}", markup, request.font, request.width, request.scale);

    if (auto found = index_.find(key); found != index_.end()) {
        // Splicing moves the entry to the front without invalidating the iterator kept in the map.
        entries_.splice(entries_.begin(), entries_, found->second);
        return &found->second->result;
    }

    TextBufferParams params;
    params.markup = std::move(markup);
    params.font = std::string(request.font);
    params.width = request.width;
    params.scale = request.scale;
    params.ellipsize = true;
    TextBufferResult result = renderTextBuffer(params);
    // Failures are not stored, so the next request tries again.
    if (!result.buffer) return nullptr;

    if (entries_.size() >= capacity_) {
        Entry& last = entries_.back();
        wlr_buffer_drop(last.result.buffer);
        // Erased before the pop, since the key lives in the entry.
        index_.erase(last.key);
        entries_.pop_back();
    }
    entries_.push_front(Entry{key, result});
    index_.emplace(std::move(key), entries_.begin());
    return &entries_.front().result;
}

} // namespace halvoren

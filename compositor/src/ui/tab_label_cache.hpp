#pragma once
// Rendered title and tab labels of recent requests, least recently used
// evicted first; one instance serves every frame and tab bar of the process.

#include <array>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/text_buffer.hpp"

namespace halvoren {

struct TabLabelRequest {
    std::string_view text;
    std::array<float, 4> color{};
    std::string_view font;
    int32_t width = 0;
    double scale = 1.0;
};

class TabLabelCache {
public:
    explicit TabLabelCache(size_t capacity);
    ~TabLabelCache();
    TabLabelCache(const TabLabelCache&) = delete;
    TabLabelCache& operator=(const TabLabelCache&) = delete;

    // The process-wide cache; alive while someone holds it.
    static std::shared_ptr<TabLabelCache> shared();

    // The label image, or null when nothing is drawn (empty text, no room).
    // Valid until the entry is evicted: use it at once.
    const TextBufferResult* label(const TabLabelRequest& request);

    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        TextBufferResult result;
    };
    size_t capacity_;
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace halvoren

/*
 * Checks the rendering of markup into wlroots buffers and the cache that keeps rendered tab
 * labels. A render returns a buffer in real pixels next to its width and height in logical pixels,
 * and the test that asked for it must drop the buffer. The cache instead hands out pointers to
 * results it owns, so its tests drop nothing and compare pointers to tell a kept entry from a new
 * one.
 */
#include <cstring>

#include <drm_fourcc.h>
#include <gtest/gtest.h>

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "ui/tab_label_cache.hpp"
#include "ui/text_buffer.hpp"

// fontconfig and pango keep their caches until exit.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name, and nothing here calls it, hence the attribute
    // that keeps it. Each line of the string is one suppression, matched against the names in a
    // leak's stack.
    return "leak:libfontconfig\nleak:libpango\n";
}

namespace halvoren {
namespace {

struct PixelSize {
    int width;
    int height;
};

PixelSize pixelSize(wlr_buffer* buffer) { return {buffer->width, buffer->height}; }

TEST(TextBuffer, EscapesMarkupLikeGlib) {
    EXPECT_EQ(escapeMarkup("a<b>&'\""), "a&lt;b&gt;&amp;&apos;&quot;");
    // The view is one byte long, so what lies past the x in the literal must not show up.
    EXPECT_EQ(escapeMarkup(std::string_view("x\0y", 1)), "x");
    // A view without data (a default one) is empty text.
    EXPECT_EQ(escapeMarkup(std::string_view()), "");
    EXPECT_EQ(escapeMarkup(std::string_view("", 0)), "");
}

TEST(TextBuffer, EmptyMarkupIsOneLineOfPadding) {
    TextBufferParams p{.markup = "", .font = "monospace 11", .width = 100, .padding = 4};
    TextBufferResult r = renderTextBuffer(p);
    ASSERT_NE(r.buffer, nullptr);
    // Padding of 4 on both sides and no text between. The height exceeds 8 because the empty line
    // still has the font's height.
    EXPECT_EQ(r.width, 8);
    EXPECT_GT(r.height, 8);
    EXPECT_GE(r.buffer->width, 1);
    wlr_buffer_drop(r.buffer);
}

TEST(TextBuffer, ScaleBelowOneRendersAsOne) {
    TextBufferParams p{.markup = "Hello", .font = "sans 10", .width = 200, .scale = 0.5};
    TextBufferResult half = renderTextBuffer(p);
    p.scale = 1.0;
    TextBufferResult one = renderTextBuffer(p);
    EXPECT_EQ(half.width, one.width);
    EXPECT_EQ(pixelSize(half.buffer).width, pixelSize(one.buffer).width);
    EXPECT_EQ(pixelSize(half.buffer).height, pixelSize(one.buffer).height);
    wlr_buffer_drop(half.buffer);
    wlr_buffer_drop(one.buffer);
}

TEST(TextBuffer, PixelSizeIsLogicalSizeTimesScaleRoundedUp) {
    TextBufferParams p{.markup = "Some title text", .font = "sans 10", .width = 400, .scale = 1.5};
    TextBufferResult r = renderTextBuffer(p);
    // A logical width of 101 at scale 1.5 would be 151.5, so 152 pixels; rounding down would cut
    // off part of the last column.
    EXPECT_EQ(r.buffer->width, static_cast<int>(std::ceil(r.width * 1.5)));
    EXPECT_EQ(r.buffer->height, static_cast<int>(std::ceil(r.height * 1.5)));
    wlr_buffer_drop(r.buffer);
}

TEST(TextBuffer, EllipsizedTextStaysOnOneLineWithinWidth) {
    const std::string longText = "A very long window title that cannot fit\nand has a second line";
    TextBufferParams p{.markup = escapeMarkup(longText), .font = "sans 10", .width = 80, .ellipsize = true};
    TextBufferResult cut = renderTextBuffer(p);
    TextBufferParams one{.markup = "A", .font = "sans 10", .width = 80, .ellipsize = true};
    TextBufferResult line = renderTextBuffer(one);
    EXPECT_LE(cut.width, 80);
    // Equal to the height of a lone A, so neither wrapping nor the newline in the text began a
    // second line.
    EXPECT_EQ(cut.height, line.height);

    // The same text may now wrap at 80 and keeps its newline, which takes it past two lines.
    p.ellipsize = false;
    p.indent = 10;
    TextBufferResult wrapped = renderTextBuffer(p);
    EXPECT_GT(wrapped.height, 2 * line.height);
    for (auto* b : {cut.buffer, line.buffer, wrapped.buffer}) wlr_buffer_drop(b);
}

TEST(TextBuffer, UnknownFontFallsBack) {
    TextBufferParams p{.markup = "Fallback", .font = "No Such Font Family 12", .width = 200};
    TextBufferResult r = renderTextBuffer(p);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_GT(r.width, 0);
    wlr_buffer_drop(r.buffer);
}

TEST(TextBuffer, DataAccessAnswersWritesLikeReads) {
    TextBufferParams p{.markup = "<span foreground='#FFFFFFFF'>x</span>", .font = "sans 10", .width = 50};
    TextBufferResult r = renderTextBuffer(p);
    // wlroots allows one data access at a time on a buffer, so each must be ended before the next
    // begins.
    for (uint32_t flags : {uint32_t{WLR_BUFFER_DATA_PTR_ACCESS_READ}, uint32_t{WLR_BUFFER_DATA_PTR_ACCESS_WRITE}}) {
        void* data = nullptr;
        uint32_t format = 0;
        size_t stride = 0;
        ASSERT_TRUE(wlr_buffer_begin_data_ptr_access(r.buffer, flags, &data, &format, &stride));
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(format, uint32_t{DRM_FORMAT_ARGB8888});
        // ARGB8888 takes four bytes a pixel, and a row may be padded beyond that.
        EXPECT_GE(stride, static_cast<size_t>(r.buffer->width) * 4);
        wlr_buffer_end_data_ptr_access(r.buffer);
    }
    wlr_buffer_drop(r.buffer);
}

TEST(TextBuffer, RgbaHexClampsAndRounds) {
    // 1.2 is clamped to FF and -0.1 to 00, while 0.5 * 255 = 127.5 rounds up to 128, which is 80
    // in hex.
    EXPECT_EQ(rgbaHex({1.2f, -0.1f, 0.5f, 1.0f}), "#FF0080FF");
    EXPECT_EQ(rgbaHex({0.0f, 0.0f, 0.0f, 0.0f}), "#00000000");
}

TEST(TabLabelCache, EmptyTextOrNoRoomDrawsNothing) {
    TabLabelCache cache(4);
    EXPECT_EQ(cache.label({.text = "", .color = {1, 1, 1, 1}, .font = "sans 10", .width = 100}), nullptr);
    EXPECT_EQ(cache.label({.text = "x", .color = {1, 1, 1, 1}, .font = "sans 10", .width = 0}), nullptr);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(TabLabelCache, DistinctRequestsAreDistinctEntries) {
    TabLabelCache cache(16);
    const TabLabelRequest base{.text = "Title", .color = {1, 1, 1, 1}, .font = "sans 10", .width = 100, .scale = 1};
    const TextBufferResult* first = cache.label(base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.label(base), first);
    EXPECT_EQ(cache.size(), 1u);
    // Each request below differs from the base in one field, so colour, font, width and scale must
    // all be part of the key: 1 + 4 = 5 entries.
    TabLabelRequest other = base;
    other.color = {1, 0, 0, 1};
    cache.label(other);
    other = base;
    other.font = "monospace 10";
    cache.label(other);
    other = base;
    other.width = 90;
    cache.label(other);
    other = base;
    other.scale = 2;
    const TextBufferResult* doubled = cache.label(other);
    EXPECT_EQ(cache.size(), 5u);
    EXPECT_EQ(doubled->buffer->width, 2 * doubled->width);
}

TEST(TabLabelCache, EvictsTheLeastRecentlyUsed) {
    TabLabelCache cache(3);
    auto request = [](const char* text) {
        return TabLabelRequest{.text = text, .color = {1, 1, 1, 1}, .font = "sans 10", .width = 100, .scale = 1};
    };
    const TextBufferResult* a = cache.label(request("a"));
    cache.label(request("b"));
    cache.label(request("c"));
    EXPECT_EQ(cache.label(request("a")), a); // a used again: b is now the oldest
    // From oldest to newest the cache now holds b, c, a, so adding d pushes out b and leaves c, a,
    // d.
    cache.label(request("d"));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.label(request("a")), a);
    const size_t before = cache.size();
    const TextBufferResult* b = cache.label(request("b")); // evicted, rendered again
    EXPECT_NE(b, nullptr);
    // The cache was full, so bringing b back pushed out another entry, c, instead of growing it.
    EXPECT_EQ(cache.size(), before);
}

TEST(TabLabelCache, SharedInstanceLivesWhileHeld) {
    auto first = TabLabelCache::shared();
    EXPECT_EQ(TabLabelCache::shared(), first);
    first->label({.text = "kept", .color = {1, 1, 1, 1}, .font = "sans 10", .width = 50});
    EXPECT_EQ(first->size(), 1u);
    // This must be the last reference for the next call to start an empty cache; anything else in
    // the process holding the shared cache would break the test.
    first.reset();
    EXPECT_EQ(TabLabelCache::shared()->size(), 0u);
}

} // namespace
} // namespace halvoren

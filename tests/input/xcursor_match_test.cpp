/*
 * Checks how a cursor image is traced back to a cursor name in a theme. The first tests settle
 * when two images count as equal, the next ones search themes built in memory, and the last loads
 * a theme from files written to a temporary directory. Picture owns the pixels, while the views,
 * the wlr images and the themes only point to them, so the pictures have to outlive whatever is
 * compared or searched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "input/wlroots.hpp"
#include "input/xcursor_match.hpp"
#include "process.hpp"
extern "C" {
#include <wlr/types/wlr_xcursor_manager.h>
#include <wlr/xcursor.h>
}

using namespace halvoren;

namespace {

// An image the test owns, with a view of it.
struct Picture {
    uint32_t width, height, hotX, hotY;
    // One 32-bit word per pixel with alpha in the top byte, row by row without padding.
    std::vector<uint32_t> pixels;
    size_t strideBytes() const { return size_t(width) * 4; }
    // The view borrows the pixels, so it is good only as long as this Picture lives and its vector
    // is not resized.
    XcursorImageView view() const { return {width, height, hotX, hotY, pixels.data(), strideBytes()}; }
};

// Each seed gives a different picture. The factor spreads it over the three colour bytes and the
// index is added, so pixel 5 of seed 1 is 0xFF010106 and a shifted or reordered image would not
// match.
Picture picture(uint32_t seed, uint32_t w = 4, uint32_t h = 3, uint32_t hx = 1, uint32_t hy = 1) {
    Picture p{w, h, hx, hy, std::vector<uint32_t>(size_t(w) * h)};
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = 0xFF000000u | (seed * 0x10101u + uint32_t(i));
    p.pixels[0] = 0x00123456; // one fully transparent pixel with colour bits
    return p;
}

TEST(XcursorImagesEqual, ComparesSizeHotspotAndVisiblePixels) {
    const Picture a = picture(1);
    Picture b = a;
    EXPECT_TRUE(xcursorImagesEqual(a.view(), b.view()));

    // Transparent pixels match whatever their colour bits.
    b.pixels[0] = 0x00000000;
    EXPECT_TRUE(xcursorImagesEqual(a.view(), b.view()));
    b.pixels[0] = 0x01123456; // no longer fully transparent
    EXPECT_FALSE(xcursorImagesEqual(a.view(), b.view()));

    b = a;
    // Index 5 is an opaque pixel; the same change at index 0 would not count, as that one is
    // transparent.
    b.pixels[5] ^= 1; // the smallest difference of a visible pixel
    EXPECT_FALSE(xcursorImagesEqual(a.view(), b.view()));

    b = a;
    b.hotX = 2;
    EXPECT_FALSE(xcursorImagesEqual(a.view(), b.view()));
    b = a;
    b.hotY = 0;
    EXPECT_FALSE(xcursorImagesEqual(a.view(), b.view()));
    // 3x4 holds the same twelve words as 4x3, so only the dimensions can tell the two apart.
    EXPECT_FALSE(xcursorImagesEqual(a.view(), picture(1, 3, 4).view()));
}

TEST(XcursorImagesEqual, RowsFollowEachViewsStride) {
    const Picture tight = picture(2);
    // The same image with two pixels of padding per row.
    std::vector<uint32_t> padded(size_t(tight.width + 2) * tight.height, 0xDEADBEEF);
    // A row takes 6 words here instead of 4, so pixel (1, 2) moves from index 9 to index 13. The
    // filler has a non-zero alpha, so comparing the padding by mistake would be noticed.
    for (uint32_t y = 0; y < tight.height; ++y)
        for (uint32_t x = 0; x < tight.width; ++x)
            padded[y * (tight.width + 2) + x] = tight.pixels[y * tight.width + x];
    XcursorImageView wide{tight.width, tight.height,  tight.hotX,
                          tight.hotY,  padded.data(), size_t(tight.width + 2) * 4};
    EXPECT_TRUE(xcursorImagesEqual(tight.view(), wide));
    EXPECT_TRUE(xcursorImagesEqual(wide, tight.view()));

    XcursorImageView narrow = tight.view();
    // 15 bytes cannot hold a row of four 4-byte pixels. Such a view is invalid and equals nothing,
    // not even itself, and the same goes for an empty view or one without pixels.
    narrow.stride = tight.width * 4 - 1;
    EXPECT_FALSE(xcursorImagesEqual(narrow, narrow));
    EXPECT_FALSE(xcursorImagesEqual(tight.view(), narrow));
    EXPECT_FALSE(xcursorImagesEqual(XcursorImageView{}, XcursorImageView{}));
    XcursorImageView noPixels = tight.view();
    noPixels.pixels = nullptr;
    EXPECT_FALSE(xcursorImagesEqual(noPixels, tight.view()));
}

// A theme built in memory: cursors in a fixed order.
struct MemoryTheme {
    // The members below point into one another, from the theme down to the pixels, so an object
    // must not be copied or moved once built. Each container is filled completely before the
    // addresses of its elements are taken.
    std::vector<Picture> pictures;
    std::vector<wlr_xcursor_image> images;
    std::vector<std::vector<wlr_xcursor_image*>> imageLists;
    std::vector<std::string> names;
    std::vector<wlr_xcursor> cursors;
    std::vector<wlr_xcursor*> cursorList;
    wlr_xcursor_theme theme{};

    // Each cursor lists indices into `pictures`.
    MemoryTheme(std::vector<Picture> pics, std::vector<std::pair<std::string, std::vector<int>>> layout)
        : pictures(std::move(pics)) {
        images.reserve(pictures.size());
        for (auto& p : pictures) {
            wlr_xcursor_image image{};
            image.width = p.width;
            image.height = p.height;
            image.hotspot_x = p.hotX;
            image.hotspot_y = p.hotY;
            // No pixels are copied: a change to a picture shows in the theme as well.
            image.buffer = reinterpret_cast<uint8_t*>(p.pixels.data());
            images.push_back(image);
        }
        for (auto& [name, indices] : layout) {
            names.push_back(name);
            std::vector<wlr_xcursor_image*> list;
            // The images vector is complete by now, so these addresses stay valid. An index may
            // appear in several cursors, which then share one image.
            for (int i : indices) list.push_back(&images[i]);
            imageLists.push_back(std::move(list));
        }
        // Sized in one step, because cursorList keeps the address of each element.
        cursors.resize(layout.size());
        for (size_t i = 0; i < layout.size(); ++i) {
            cursors[i].image_count = unsigned(imageLists[i].size());
            cursors[i].images = imageLists[i].data();
            // An empty name in the layout stands for a cursor without a name. The pointers are
            // taken only now because short strings may store their text inside the string object,
            // which moves while names grows.
            cursors[i].name = names[i].empty() ? nullptr : names[i].data();
            cursorList.push_back(&cursors[i]);
        }
        theme.cursor_count = unsigned(cursorList.size());
        theme.cursors = cursorList.data();
    }
};

TEST(MatchXcursorThemeImage, PreferredNameFirstThenThemeOrder) {
    // "arrow" and "default" share picture 0; "hand" has two sizes, 1 and 2.
    MemoryTheme t({picture(1), picture(2), picture(3, 8, 8, 4, 4), picture(4)},
                  {{"hand", {1, 2}}, {"arrow", {0}}, {"default", {0}}, {"", {3}}});
    const auto shared = t.pictures[0].view();
    // Both "arrow" and "default" show this image; without a preference the one listed first in the
    // theme wins.
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, shared, ""), "arrow");
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, shared, "default"), "default");
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, shared, "arrow"), "arrow");
    // A preferred name without that image, or without any cursor: theme order.
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, shared, "hand"), "arrow");
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, shared, "missing"), "arrow");
    // Any size of a cursor matches.
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, t.pictures[2].view(), ""), "hand");
    // Nameless cursors are never an answer.
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, t.pictures[3].view(), ""), std::nullopt);
    // The preferred cursor exists, but no cursor has this image: a preference alone is not an
    // answer.
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, picture(9).view(), "arrow"), std::nullopt);
    EXPECT_EQ(matchXcursorThemeImage(nullptr, shared, ""), std::nullopt);
    XcursorImageView bad = shared;
    // One pixel per row where four are needed, so the view is rejected before any name comes into
    // question.
    bad.stride = 4;
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, bad, "arrow"), std::nullopt);
}

TEST(MatchXcursorThemeImage, NullEntriesAndEmptyCursorsAreSkipped) {
    MemoryTheme t({picture(1)}, {{"empty", {}}, {"arrow", {0}}});
    t.cursorList.insert(t.cursorList.begin(), nullptr);
    // The insertion may have moved the list's storage, so the pointer and the count in the theme
    // are set again.
    t.theme.cursors = t.cursorList.data();
    t.theme.cursor_count = unsigned(t.cursorList.size());
    // "empty" is still cursor 0 in this vector, as the null went only into the pointer list. It
    // now has no images and a null list, and being preferred must not make it match.
    t.cursors[0].images = nullptr;
    EXPECT_EQ(matchXcursorThemeImage(&t.theme, t.pictures[0].view(), "empty"), "arrow");
}

// Writes an Xcursor file with one image of the given nominal size.
void writeXcursor(const std::filesystem::path& file, const Picture& p, uint32_t nominal) {
    // The file is a 16-byte header, one 12-byte table entry and a single image chunk. The chunk
    // therefore starts at byte 28, and its own header is 36 bytes, nine words, ending with a delay
    // of 0. The pixels follow directly.
    std::vector<uint32_t> words{0x72756358u, 16,      0x10000, 1,       0xfffd0002u, nominal, 28,     36,
                                0xfffd0002u, nominal, 1,       p.width, p.height,    p.hotX,  p.hotY, 0};
    words.insert(words.end(), p.pixels.begin(), p.pixels.end());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
}

TEST(MatchXcursorManagerImage, FindsImagesOfALoadedThemeFile) {
    test::TempDir dir("brivel-xcursor");
    // Themes are looked up as <search path>/<theme>/cursors/<name>, so the directory "fixture" is
    // the theme name used below.
    const auto cursors = std::filesystem::path(dir.path()) / "fixture" / "cursors";
    std::filesystem::create_directories(cursors);
    const Picture arrow = picture(5, 24, 24, 3, 2);
    const Picture beam = picture(6, 24, 24, 12, 12);
    writeXcursor(cursors / "left_ptr", arrow, 24);
    writeXcursor(cursors / "default", arrow, 24);
    writeXcursor(cursors / "text", beam, 24);

    const char* old = getenv("XCURSOR_PATH");
    // The value is copied before setenv can invalidate the pointer; after that, old only tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    // The path has to be in place before the theme is loaded, and it is restored only after the
    // manager is gone.
    setenv("XCURSOR_PATH", dir.path().c_str(), 1);
    wlr_xcursor_manager* manager = wlr_xcursor_manager_create("fixture", 24);
    ASSERT_NE(manager, nullptr);

    EXPECT_EQ(matchXcursorManagerImage(manager, beam.view(), ""), "text");
    EXPECT_EQ(matchXcursorManagerImage(manager, arrow.view(), "default"), "default");
    EXPECT_EQ(matchXcursorManagerImage(manager, arrow.view(), "left_ptr"), "left_ptr");
    // Two files hold the same image and the order in which a directory is read is not fixed, so
    // either name is right.
    auto either = matchXcursorManagerImage(manager, arrow.view(), "");
    ASSERT_TRUE(either);
    EXPECT_TRUE(*either == "default" || *either == "left_ptr") << *either;
    // Same size and hotspot as the arrow, but different pixels.
    EXPECT_EQ(matchXcursorManagerImage(manager, picture(7, 24, 24, 3, 2).view(), ""), std::nullopt);
    EXPECT_EQ(matchXcursorManagerImage(nullptr, beam.view(), ""), std::nullopt);

    wlr_xcursor_manager_destroy(manager);
    if (old)
        setenv("XCURSOR_PATH", saved.c_str(), 1);
    else
        unsetenv("XCURSOR_PATH");
}

} // namespace

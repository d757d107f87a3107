// The keybinding cheatsheet panel: showing, toggling and hiding it, and drawing its title and columns.

#include "ui/cheatsheet.hpp"

#include <algorithm>
#include <climits>
#include <format>

#include "config/config_store.hpp"
#include "keybinds/cheatsheet_rows.hpp"
#include "ui/cheatsheet_layout.hpp"
#include "ui/overlay_host.hpp"

namespace halvoren {
namespace {

// Builds a centred help panel from the configured keybinds and redraws it on demand. Showing,
// toggling and relayout lead to one render step, which reads the configuration afresh, turns it
// into lines, has them fitted into column images and places those between a title and a closing
// hint. A start-up show may have to wait: a flag records this until relayout finds the include
// files present, and an explicit show or hide cancels it. A locked session blocks drawing on all
// these paths.
constexpr int32_t kMargin = 28;
constexpr int32_t kGap = 12;

TextBufferResult renderHeaderText(const std::string& markup, double scale) {
    return renderTextBuffer({.markup = markup, .font = "monospace 11", .width = 900, .padding = 0, .scale = scale});
}

std::string titleMarkup(const CheatsheetPalette& palette) {
    std::string text =
        std::format("<span size='14pt' weight='bold' foreground='{}'>Brivel keybinds</span>", palette.accentPrimary);
    // The notice adds two lines to the title image; render() places the columns and hint by the
    // title's height, so they move down with it.
    if (configFileMissing()) {
        text +=
            std::format("\n<span foreground='{}'>no config found · showing built-in defaults</span>", palette.warning);
        text +=
            std::format("\n<span foreground='{}'>copy examples/config.toml to ~/.config/brivelwc/config.toml</span>",
                        palette.textMuted);
    }
    return text;
}

// Centred on an axis when at least two pixels are left over, else at its start.
int32_t centred(int32_t start, int32_t room, int32_t size) {
    // With room 1920 and size 900 the offset is 510. A size larger than the room would give a
    // negative offset, so it starts at the edge and overflows on the far side only.
    return room - size >= 2 ? start + (room - size) / 2 : start;
}

} // namespace

Cheatsheet::Cheatsheet(OverlayHost& host, wlr_scene_tree* parent) : host_(host), panel_(parent) {}

Cheatsheet::~Cheatsheet() { hide(); }

void Cheatsheet::show() {
    // Showing it by hand also ends the start-up wait, so a later relayout() does not bring the
    // panel back after it was closed.
    pendingStartupShow_ = false;
    if (!host_.overlaySessionLocked()) render();
}

void Cheatsheet::showOnStartup() {
    if (configHasMissingIncludes())
        pendingStartupShow_ = true;
    else
        show();
}

void Cheatsheet::toggle() {
    if (visible())
        hide();
    else
        show();
}

void Cheatsheet::hide() {
    // Hiding during the wait cancels the start-up show as well.
    pendingStartupShow_ = false;
    panel_.clear();
}

void Cheatsheet::relayout() {
    if (pendingStartupShow_) {
        if (configHasMissingIncludes()) return;
        // The wait ends here whatever follows: if the loaded configuration turns the cheatsheet
        // off, or the session is locked, the start-up show is dropped and not tried again.
        pendingStartupShow_ = false;
        if (config().general.show_cheatsheet && !host_.overlaySessionLocked()) render();
        return;
    }
    if (visible()) render();
}

void Cheatsheet::render() {
    panel_.clear();
    const OverlayTarget target = overlayTarget(host_);
    const auto& colors = config().colors;
    const CheatsheetPalette palette =
        makeCheatsheetPalette({colors.text_primary, colors.text_muted, colors.accent_primary, colors.accent_secondary,
                               colors.warning, colors.background});
    const std::vector<CheatsheetRow> rows = buildCheatsheetRows(config().keybinds);
    // Submap names in the order they first appear, without duplicates; a name listed twice would
    // give its section twice.
    std::vector<std::string> submaps;
    for (const CheatsheetRow& row : rows)
        if (!row.submap.empty() && std::ranges::find(submaps, row.submap) == submaps.end())
            submaps.push_back(row.submap);
    std::vector<DisplayLine> lines = buildDisplayLines(rows, submaps, palette);
    if (lines.empty())
        lines.push_back({0, std::format("<span foreground='{}'>no keybinds configured</span>", palette.textMuted)});

    const TextBufferResult title = renderHeaderText(titleMarkup(palette), target.scale);
    const TextBufferResult hint =
        renderHeaderText(std::format("<span foreground='{}'>Mod = {} · press any key to close</span>",
                                     palette.textMuted, escapeMarkup(host_.overlayModKeyName())),
                         target.scale);
    // The 80 is two margins and two gaps, 2 * 28 + 2 * 12, matching the offsets used for the
    // images below. Change them together, or the hint no longer ends one margin above the bottom
    // edge.
    const int32_t headerHeight = title.height + hint.height + 80;
    // The 56 is the two side margins. Without an output there is nothing to fit into, so the
    // limits are lifted.
    const int32_t maxWidth = target.hasOutput ? target.box.width - 56 : INT32_MAX;
    const int32_t maxHeight = target.hasOutput ? target.box.height - 120 : INT32_MAX;
    const CheatsheetColumns columns = fitCheatsheetColumns(lines, target.scale, headerHeight, maxWidth, maxHeight);

    const int32_t width = std::max({title.width, hint.width, columns.width}) + 2 * kMargin;
    const int32_t height = headerHeight + columns.tallest;
    panel_.build(width, height, 1, colors.accent_primary);
    // A panel that could not be made still releases every image.
    panel_.addText(title, kMargin, kMargin);
    // Advances the same way as the width was summed during fitting: image widths with one gap
    // between neighbours.
    int32_t x = kMargin;
    for (const TextBufferResult& image : columns.images) {
        panel_.addText(image, x, title.height + kMargin + kGap);
        x += image.width + kCheatsheetColumnGap;
    }
    panel_.addText(hint, kMargin, title.height + kMargin + kGap + columns.tallest + kGap);
    if (target.hasOutput)
        panel_.place(centred(target.box.x, target.box.width, width), centred(target.box.y, target.box.height, height));
    else
        panel_.place(24, 24);
}

} // namespace halvoren

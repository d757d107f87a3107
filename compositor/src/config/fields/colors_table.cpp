// The keys of [colors].

#include "config/config.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using Colors = Config::Colors;
using registry::color;

// Binds the keys of the colors table to the members of Config::Colors, with one list for each
// nested table and one for the whole. The lists are local statics built on the first call, and
// colorsTable attaches the finished one to the root configuration.
const registry::Fields<Colors>& colorFields() {
    // These members belong to Colors::TitleBar, a different struct from Appearance::TitleBar,
    // although both are reached under a key named title_bar. The close, maximize and minimize keys
    // each come with a glyph and a glyph_hover companion, so a further button would need three
    // entries.
    static const registry::Fields<Colors::TitleBar> titleBar{
        color("background", &Colors::TitleBar::background),
        color("background_unfocused", &Colors::TitleBar::background_unfocused),
        color("text", &Colors::TitleBar::text),
        color("text_unfocused", &Colors::TitleBar::text_unfocused),
        color("close", &Colors::TitleBar::close),
        color("close_glyph", &Colors::TitleBar::close_glyph),
        color("close_glyph_hover", &Colors::TitleBar::close_glyph_hover),
        color("maximize", &Colors::TitleBar::maximize),
        color("maximize_glyph", &Colors::TitleBar::maximize_glyph),
        color("maximize_glyph_hover", &Colors::TitleBar::maximize_glyph_hover),
        color("minimize", &Colors::TitleBar::minimize),
        color("minimize_glyph", &Colors::TitleBar::minimize_glyph),
        color("minimize_glyph_hover", &Colors::TitleBar::minimize_glyph_hover),
    };
    // Only the colors of the border are listed here; its widths are keys of the appearance table.
    static const registry::Fields<Colors::Border> border{
        color("focused", &Colors::Border::focused),
        color("unfocused", &Colors::Border::unfocused),
        color("outer", &Colors::Border::outer),
    };
    static const registry::Fields<Colors::Overview> overview{
        color("background_tint", &Colors::Overview::background_tint),
        color("workspace_background", &Colors::Overview::workspace_background),
        color("badge", &Colors::Overview::badge),
    };
    // The active, active_unfocused and urgent keys each have a matching text key, and background
    // goes with plain text. A new tab state needs both entries, or its text color cannot be set
    // from the configuration.
    static const registry::Fields<Colors::TabBar> tabBar{
        color("background", &Colors::TabBar::background),
        color("text", &Colors::TabBar::text),
        color("active", &Colors::TabBar::active),
        color("active_text", &Colors::TabBar::active_text),
        color("active_unfocused", &Colors::TabBar::active_unfocused),
        color("active_unfocused_text", &Colors::TabBar::active_unfocused_text),
        color("urgent", &Colors::TabBar::urgent),
        color("urgent_text", &Colors::TabBar::urgent_text),
    };
    // The nested lists have to be complete before this initializer runs, which their place above
    // guarantees. A new member of Colors stays out of reach of the configuration until it gets an
    // entry here or in the nested list of its struct.
    static const registry::Fields<Colors> fields{
        color("background", &Colors::background),
        color("text_primary", &Colors::text_primary),
        color("text_muted", &Colors::text_muted),
        color("accent_primary", &Colors::accent_primary),
        color("accent_secondary", &Colors::accent_secondary),
        color("warning", &Colors::warning),
        color("error", &Colors::error),
        color("insert_hint", &Colors::insert_hint),
        color("backdrop", &Colors::backdrop),
        color("shadow", &Colors::shadow),
        registry::table("border", &Colors::border, border),
        registry::table("overview", &Colors::overview, overview),
        registry::table("tab_bar", &Colors::tab_bar, tabBar),
        registry::table("title_bar", &Colors::title_bar, titleBar),
    };
    return fields;
}

} // namespace

// Calling this again creates another root field but reuses the same static lists.
registry::Field<Config> colorsTable() { return registry::table("colors", &Config::colors, colorFields()); }

} // namespace halvoren

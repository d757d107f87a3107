// The keys of [appearance]: borders, corners, blur, shadow, tab bar and title bar.

#include "config/config.hpp"
#include "config/fields/appearance_lists.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using Appearance = Config::Appearance;
using registry::Case;

// Binds the keys of the appearance table and its nested tables to members of Config::Appearance,
// each with its bounds or its list of words. The blur, shadow and tab bar lists are built here,
// while the title bar list comes from titleBarFields. appearanceFields builds all of them once, on
// first use, and joins them to the plain keys; appearanceTable then hangs the result under the
// root configuration.
registry::Fields<Appearance::Blur> blurFields() {
    using Blur = Appearance::Blur;
    return {
        registry::boolean("enabled", &Blur::enabled),
        registry::boolean("optimized", &Blur::optimized),
        registry::integer("passes", 0, 8, &Blur::passes),
        registry::integer("radius", 0, 100, &Blur::radius),
        registry::real("noise", 0.0, 1.0, &Blur::noise),
        registry::real("brightness", 0.0, 2.0, &Blur::brightness),
        registry::real("contrast", 0.0, 2.0, &Blur::contrast),
        registry::real("saturation", 0.0, 2.0, &Blur::saturation),
    };
}

// Both offsets take a sign, so a shadow can be moved either way along each axis by up to 200,
// while softness starts at 0.
registry::Fields<Appearance::Shadow> shadowFields() {
    using Shadow = Appearance::Shadow;
    return {
        registry::boolean("enabled", &Shadow::enabled),
        registry::integer("softness", 0, 200, &Shadow::softness),
        registry::integer("offset_x", -200, 200, &Shadow::offset_x),
        registry::integer("offset_y", -200, 200, &Shadow::offset_y),
    };
}

registry::Fields<Appearance::TabBar> tabBarFields() {
    using TabBar = Appearance::TabBar;
    // The lower bounds differ on purpose of range: gap and corner_radius admit -1 here, padding,
    // tab_gap and max_tabs stop at 0, and height starts at 2. Code that uses gap or corner_radius
    // must therefore cope with a negative number. The words are matched with Case::Sensitive, so
    // "top" sets the position while "Top" only draws a warning that lists the four names.
    return {
        registry::choice("style", &TabBar::style,
                         {{"titles", TabBarLook::Titles}, {"indicator", TabBarLook::Indicator}}, Case::Sensitive),
        registry::choice("position", &TabBar::position,
                         {{"top", TabBarPosition::Top},
                          {"bottom", TabBarPosition::Bottom},
                          {"left", TabBarPosition::Left},
                          {"right", TabBarPosition::Right}},
                         Case::Sensitive),
        registry::integer("height", 2, 400, &TabBar::height),
        registry::text("font", &TabBar::font),
        registry::integer("padding", 0, 64, &TabBar::padding),
        registry::integer("tab_gap", 0, 64, &TabBar::tab_gap),
        registry::integer("gap", -1, 500, &TabBar::gap),
        registry::integer("corner_radius", -1, 100, &TabBar::corner_radius),
        registry::text("title_format", &TabBar::title_format),
        registry::choice("title_align", &TabBar::title_align,
                         {{"left", TitleAlign::Left}, {"center", TitleAlign::Center}, {"right", TitleAlign::Right}},
                         Case::Sensitive),
        registry::boolean("visible", &TabBar::visible),
        registry::boolean("hide_when_single", &TabBar::hide_when_single),
        registry::integer("max_tabs", 0, 64, &TabBar::max_tabs),
        registry::choice("overflow", &TabBar::overflow,
                         {{"scroll", TabOverflow::Scroll}, {"shrink", TabOverflow::Shrink}}, Case::Sensitive),
    };
}

// The reference stays valid until static destruction, and later calls return the same list without
// rebuilding it.
const registry::Fields<Appearance>& appearanceFields() {
    // The nested lists are declared ahead of `fields` because its initializer uses them. Being
    // static, they also outlive it, as local statics are destroyed in reverse order of
    // construction. Calling titleBarFields from inside the function avoids depending on the order
    // in which separate units initialize their globals.
    static const registry::Fields<Appearance::TitleBar> titleBar = titleBarFields();
    static const registry::Fields<Appearance::Blur> blur = blurFields();
    static const registry::Fields<Appearance::Shadow> shadow = shadowFields();
    static const registry::Fields<Appearance::TabBar> tabBar = tabBarFields();
    // The border corner_radius here starts at 0, unlike the key of the same name in tab_bar, which
    // belongs to another struct and has its own range.
    static const registry::Fields<Appearance> fields{
        registry::integer("border_width", 0, 100, &Appearance::border_width),
        registry::integer("outer_border_width", 0, 100, &Appearance::outer_border_width),
        registry::integer("corner_radius", 0, 100, &Appearance::corner_radius),
        registry::real("drag_opacity", 0.0, 1.0, &Appearance::drag_opacity),
        registry::boolean("prefer_no_csd", &Appearance::prefer_no_csd),
        registry::boolean("opaque_fullscreen", &Appearance::opaque_fullscreen),
        registry::table("blur", &Appearance::blur, blur),
        registry::table("shadow", &Appearance::shadow, shadow),
        registry::table("tab_bar", &Appearance::tab_bar, tabBar),
        registry::table("title_bar", &Appearance::title_bar, titleBar),
    };
    return fields;
}

} // namespace

registry::Field<Config> appearanceTable() {
    return registry::table("appearance", &Config::appearance, appearanceFields());
}

} // namespace halvoren

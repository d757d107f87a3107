// The keys of [animation]: the switch, the purpose tables and their styles.

#include "config/fields/animation_tables.hpp"

#include "config/config.hpp"
#include "config/fields/animation_curves.hpp"
#include "config/fields/animation_timelines.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using Animation = Config::Animation;
using registry::Case;
using registry::Choice;
using registry::Fields;
using registry::KeyDescription;

// A style is kept as its word.
std::vector<Choice<std::string>> styleWords(std::initializer_list<std::string_view> words) {
    // The accepted word and the stored value are the same text, so the reader can refuse unknown
    // words while the configuration keeps a plain string.
    std::vector<Choice<std::string>> table;
    for (auto word : words) table.push_back({word, std::string(word)});
    return table;
}

KeyDescription described(std::string path, std::string_view type, std::string_view format = {}) {
    KeyDescription d;
    d.path = std::move(path);
    d.type = type;
    d.format = format;
    return d;
}

// Only describes the limits and enforces nothing. For the spring keys that use it, springOf does
// the actual check.
KeyDescription bounded(std::string path, double min, double max) {
    KeyDescription d = described(std::move(path), "float");
    d.min = min;
    d.max = max;
    return d;
}

// The overview has a second curve, appended to the usual event keys. The table-wide `curve` does
// not reach it, so this key is the way to change it.
Fields<Animation::Overview> overviewFields() {
    Fields<Animation::Overview> list = eventFields<Animation::Overview>({});
    list.push_back(curveField("workspace_curve", &Animation::Overview::workspace_curve));
    return list;
}

// Dragging is driven by physical parameters and has neither a curve nor a duration key here, which
// is why forEachPurpose leaves it out.
Fields<Animation::WindowsDrag> windowsDragFields() {
    using Drag = Animation::WindowsDrag;
    return {
        registry::boolean("physics", &Drag::physics),
        registry::real("stiffness", 1.0, 10000.0, &Drag::stiffness),
        registry::real("damping", 1.0, 100.0, &Drag::damping),
        registry::real("coupling", 0.0, 10000.0, &Drag::coupling),
        registry::real("pointer_response", 0.0, 10.0, &Drag::pointer_response),
        registry::real("max_displacement_px", 1.0, 4000.0, &Drag::max_displacement_px),
        registry::real("settle_after_pause_s", 0.1, 5.0, &Drag::settle_after_pause_s),
    };
}

// The lists are static, so they are built once, on the first call, and the returned reference
// stays valid afterwards. Each purpose's list must be declared above `fields`, whose initialiser
// uses it; being static, they need no capture in the lambda.
const Fields<Animation>& animationFields() {
    // Style words match in exact case: "slide" is accepted, "Slide" is not. The word lists differ
    // by purpose: "none" is offered here but not for windows_out, and workspaces has only "slide"
    // and "reveal".
    static const Fields<Animation::WindowsIn> windowsIn = eventFields<Animation::WindowsIn>({
        registry::real("scale", 0.1, 1.0, &Animation::WindowsIn::scale),
        registry::choice("style", &Animation::WindowsIn::style, styleWords({"popin", "zoom", "slide", "fade", "none"}),
                         Case::Sensitive),
    });
    static const Fields<Animation::WindowsOut> windowsOut = eventFields<Animation::WindowsOut>({
        registry::real("scale", 0.1, 1.0, &Animation::WindowsOut::scale),
        registry::choice("style", &Animation::WindowsOut::style, styleWords({"fade", "slide", "popin", "zoom"}),
                         Case::Sensitive),
    });
    static const Fields<Animation::WindowsMove> windowsMove = eventFields<Animation::WindowsMove>({});
    // The lists made with timelineFields name `enabled` themselves, while those made with
    // eventFields do not. Keep this in mind when moving a purpose from one helper to the other.
    static const Fields<Animation::WindowsResize> windowsResize = timelineFields<Animation::WindowsResize>({
        registry::boolean("enabled", &Animation::WindowsResize::enabled),
    });
    static const Fields<Animation::Workspaces> workspaces = eventFields<Animation::Workspaces>({
        registry::choice("style", &Animation::Workspaces::style, styleWords({"slide", "reveal"}), Case::Sensitive),
    });
    static const Fields<Animation::Overview> overview = overviewFields();
    static const Fields<Animation::Scratchpad> scratchpad = eventFields<Animation::Scratchpad>({
        registry::real("dim", 0.0, 1.0, &Animation::Scratchpad::dim),
        registry::boolean("blur", &Animation::Scratchpad::blur),
    });
    static const Fields<Animation::Dialogs> dialogs = timelineFields<Animation::Dialogs>({
        registry::boolean("enabled", &Animation::Dialogs::enabled),
        registry::real("dim", 0.0, 1.0, &Animation::Dialogs::dim),
    });
    static const Fields<Animation::Border> border = eventFields<Animation::Border>({});
    static const Fields<Animation::WindowsOpacity> windowsOpacity = timelineFields<Animation::WindowsOpacity>({
        registry::boolean("enabled", &Animation::WindowsOpacity::enabled),
    });
    static const Fields<Animation::DimUnfocused> dimUnfocused = eventFields<Animation::DimUnfocused>({
        registry::real("dim", 0.0, 1.0, &Animation::DimUnfocused::dim),
    });
    static const Fields<Animation::Layers> layers = eventFields<Animation::Layers>({});
    static const Fields<Animation::WindowsDrag> windowsDrag = windowsDragFields();

    // The order of the entries matters. Beziers and springs come first because curve keys are
    // resolved against them. The table-wide duration and curve follow and are copied to all twelve
    // purposes, and only then come the purpose tables, so that their own values win. With
    // duration_ms = 300 and 120 in windows_in, every purpose first gets 300, then windows_in alone
    // becomes 120. The spring check is last because it needs the final curves. Add a new purpose
    // table between the `curve` entry and that check.
    static const Fields<Animation> fields = [] {
        KeyDescription curve = described("", "string", "curve");
        return Fields<Animation>{
            registry::boolean("enabled", &Animation::enabled),
            registry::map<Animation>("beziers", described("", "float_array", "bezier"), readBezierCurves, {}, "map"),
            registry::map<Animation>("springs", described("", "table"), readSpringConfigs,
                                     {bounded("damping", 0.01, 5.0), bounded("stiffness", 1.0, 10000.0)}, "map"),
            registry::integer("duration_ms", 1, 10000, &Animation::duration_ms),
            registry::step<Animation>(spreadGlobalDuration),
            registry::custom<Animation>("curve", curve, readGlobalCurve),
            registry::table("windows_in", &Animation::windows_in, windowsIn),
            registry::table("windows_out", &Animation::windows_out, windowsOut),
            registry::table("windows_move", &Animation::windows_move, windowsMove),
            registry::table("windows_resize", &Animation::windows_resize, windowsResize),
            registry::table("workspaces", &Animation::workspaces, workspaces),
            registry::table("overview", &Animation::overview, overview),
            registry::table("scratchpad", &Animation::scratchpad, scratchpad),
            registry::table("dialogs", &Animation::dialogs, dialogs),
            registry::table("border", &Animation::border, border),
            registry::table("windows_opacity", &Animation::windows_opacity, windowsOpacity),
            registry::table("dim_unfocused", &Animation::dim_unfocused, dimUnfocused),
            registry::table("layers", &Animation::layers, layers),
            registry::table("windows_drag", &Animation::windows_drag, windowsDrag),
            registry::step<Animation>(checkGlobalDurationEffect),
        };
    }();
    return fields;
}

} // namespace

// The one function other code can reach here. It binds the whole key list to Config::animation, so
// a key missing from animationFields is not known to the reader of this table.
registry::Field<Config> animationTable() { return registry::table("animation", &Config::animation, animationFields()); }

} // namespace halvoren

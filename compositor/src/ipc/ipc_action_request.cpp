// The JSON form of a binding's action and argument: written by the client, read back and checked by the server.

#include "ipc/ipc_action_request.hpp"

#include <algorithm>
#include <cstdint>
#include <format>
#include <initializer_list>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/text_format.hpp"
#include "ipc/ipc_handlers.hpp"
#include "ipc/ipc_host.hpp"
#include "keybinds/action_catalogue.hpp"

namespace halvoren {

using nlohmann::json;
using Kind = ActionArgKind;

namespace {

// Converts a key binding's action and argument to a JSON request and back, and runs the requests
// that arrive. Both directions use one table with a row per argument kind, whose members carry
// function pointers for writing, reading and final checking. Reading passes a Fields object along,
// which wraps the request and collects the reason for a refusal; a false or empty result means
// that this reason has been set. The action catalogue links an action's name to its id and its
// argument kind, and the kind picks the row.
constexpr int64_t kMaxWorkspacePosition = 64;

// An integer of the request within [low, high], compared without wrap-around.
std::optional<int64_t> boundedInteger(const json& value, long long low, long long high) {
    // Unsigned values are tested first because the JSON library's is_number_integer is true for
    // them as well.
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        // Without this test the cast below would wrap: 18446744073709551615 would become -1 and
        // could pass a range that includes it.
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        auto s = int64_t(v);
        if (s < low || s > high) return std::nullopt;
        return s;
    }
    if (value.is_number_integer()) {
        auto v = value.get<int64_t>();
        if (v < low || v > high) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// The members of one request and the reason of the first one that is wrong.
class Fields {
public:
    // Keeps references only, so the request and the error text must outlive this object.
    Fields(const json& request, std::string& error) : request_(request), error_(error) {}

    bool has(const char* name) const { return request_.contains(name); }

    // The first member outside `allowed`, besides "cmd" and "action", fails.
    template <typename Allowed>
    bool only(const Allowed& allowed) {
        // Runs before any member is read, so a misspelt optional member is reported instead of
        // being silently ignored.
        for (const auto& [name, value] : request_.items()) {
            if (name == "cmd" || name == "action") continue;
            if (!allowed(std::string_view(name))) return fail(formatText("unknown field \"{}\"", name));
        }
        return true;
    }

    bool number(const char* name, double& out) {
        auto member = request_.find(name);
        if (member == request_.end()) return fail(formatText("missing \"{}\"", name));
        // Accepts integers too, so both 1 and 1.0 are read as the double 1.0.
        if (!member->is_number()) return fail(formatText("\"{}\" must be a number", name));
        out = member->get<double>();
        return true;
    }

    bool integer(const char* name, int& out) {
        auto member = request_.find(name);
        if (member == request_.end()) return fail(formatText("missing \"{}\"", name));
        // Goes by the JSON type, not the value: 3.0 is stored as a float and is refused.
        if (!member->is_number_integer()) return fail(formatText("\"{}\" must be an integer", name));
        // Keeps the narrowing below lossless: 3000000000 is above 2147483647 and is reported as
        // out of range.
        auto value = boundedInteger(*member, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        if (!value) return fail(formatText("\"{}\" is out of range", name));
        out = int(*value);
        return true;
    }

    // An absent optional member succeeds and leaves `out` as it was, normally empty. A member that
    // is present but empty is refused even when it is optional, so an empty result can only mean
    // "not given".
    bool string(const char* name, bool required, std::string& out) {
        auto member = request_.find(name);
        if (member == request_.end()) return required ? fail(formatText("missing \"{}\"", name)) : true;
        if (!member->is_string() || member->get_ref<const std::string&>().empty())
            return fail(formatText("\"{}\" must be a non-empty string", name));
        out = member->get<std::string>();
        return true;
    }

    const json* find(const char* name) const {
        auto member = request_.find(name);
        return member == request_.end() ? nullptr : &*member;
    }

    // Returns false so that a reader can set the reason and give up in a single return statement.
    bool fail(std::string reason) {
        error_ = std::move(reason);
        return false;
    }

    // The text of an enumerated member, named once every member is read.
    std::string deferred;

private:
    const json& request_;
    std::string& error_;
};

// Reads "workspace" and "output" together, as both belong to one WorkspaceArg. On failure the
// reason is already set, so callers only pass the empty result on.
std::optional<WorkspaceArg> workspacePayload(Fields& fields) {
    WorkspaceArg arg;
    if (!fields.string("output", false, arg.output)) return std::nullopt;
    const json* workspace = fields.find("workspace");
    if (!workspace) {
        fields.fail("missing \"workspace\"");
        return std::nullopt;
    }
    // The JSON type decides between position and name: 3 is the third position, while "3" is a
    // workspace named 3. A fraction such as 2.5 is neither and reaches the last error.
    if (workspace->is_number_integer()) {
        auto position = boundedInteger(*workspace, 1, kMaxWorkspacePosition);
        if (!position) {
            fields.fail(formatText("\"workspace\" position must be 1 to {}", kMaxWorkspacePosition));
            return std::nullopt;
        }
        arg.workspace = WorkspaceIndex{uint64_t(*position)};
        return arg;
    }
    if (workspace->is_string() && !workspace->get_ref<const std::string&>().empty()) {
        arg.workspace = WorkspaceName{workspace->get<std::string>()};
        return arg;
    }
    fields.fail("\"workspace\" must be a position number or a non-empty name");
    return std::nullopt;
}

// The JSON form of action arguments, written and read from one table: each
// argument kind lists its members, and each member says how it is written
// from the argument, read into it (its JSON type checked) and, once every
// member of the request is read, checked or named (ranges, enumerated names).
struct Member {
    // `name` is also what the check for unknown members compares against, so each member that a
    // kind accepts needs an entry, even one without functions.
    const char* name;
    void (*write)(json& request, const char* name, const ActionArgument& argument);
    bool (*read)(Fields& fields, const char* name, ActionArgument& argument);
    bool (*finish)(Fields& fields, ActionArgument& argument);
};

// `make` creates the argument holding the alternative that the members' readers expect; it has to
// run before them.
struct KindForm {
    ActionArgument (*make)();
    std::initializer_list<Member> members;
};

using Finish = bool (*)(Fields&, ActionArgument&);

// Splits a pointer to member into its class, so that &SpawnArg::command alone tells which
// alternative of the argument to look in. Only the specialisation below is defined, so anything
// but a pointer to member fails to compile.
template <typename>
struct FieldOf;
template <typename Arg, typename Type>
struct FieldOf<Type Arg::*> {
    using Owner = Arg;
};

template <auto Field>
using OwnerOf = typename FieldOf<decltype(Field)>::Owner;

// A plain function template, so that its address can be stored in the table.
template <typename Arg>
ActionArgument make() {
    return Arg{};
}

// The field in an argument of its alternative; null for another alternative.
template <auto Field>
const auto* fieldIn(const ActionArgument& argument) {
    // An argument of another alternative gives null, and the writers then leave the member out
    // instead of throwing.
    const auto* arg = std::get_if<OwnerOf<Field>>(&argument);
    return arg ? &(arg->*Field) : nullptr;
}

template <auto Field>
auto& fieldIn(ActionArgument& argument) {
    // std::get throws on another alternative. The readers rely on the argument having been made by
    // the same table row that lists them.
    return std::get<OwnerOf<Field>>(argument).*Field;
}

// A text written even when empty, or only when set; read as required or optional.
enum class Presence : uint8_t { Always, IfSet };

// With Always, an empty text is written and the reader answers that it must be a non-empty string.
// With IfSet it is left out, and the reader answers "missing" if it is required or accepts the
// absence if it is not.
template <auto Field, Presence presence, bool required>
constexpr Member textMember(const char* name, Finish finish = nullptr) {
    // The lambdas capture nothing and so convert to plain function pointers; the field and the
    // flags reach them as template parameters.
    return {name,
            [](json& r, const char* n, const ActionArgument& a) {
                const std::string* value = fieldIn<Field>(a);
                if (value && (presence == Presence::Always || !value->empty())) r[n] = *value;
            },
            [](Fields& f, const char* n, ActionArgument& a) { return f.string(n, required, fieldIn<Field>(a)); },
            finish};
}

// A required number, always written.
template <auto Field>
constexpr Member numberMember(const char* name, Finish finish) {
    return {name,
            [](json& r, const char* n, const ActionArgument& a) {
                if (const double* value = fieldIn<Field>(a)) r[n] = *value;
            },
            [](Fields& f, const char* n, ActionArgument& a) { return f.number(n, fieldIn<Field>(a)); }, finish};
}

// A required 32-bit integer, always written.
template <auto Field>
constexpr Member integerMember(const char* name, Finish finish = nullptr) {
    return {name,
            [](json& r, const char* n, const ActionArgument& a) {
                if (const int32_t* value = fieldIn<Field>(a)) r[n] = *value;
            },
            [](Fields& f, const char* n, ActionArgument& a) { return f.integer(n, fieldIn<Field>(a)); }, finish};
}

// An enumerated member, always written by its name; read as a required text
// that `finish` names.
template <auto Field, auto nameOf>
constexpr Member namedMember(const char* name, Finish finish) {
    // The text waits in `deferred` until `finish` turns it into a value. There is a single such
    // slot, so a kind can list at most one named member; a second would overwrite the first.
    return {name,
            [](json& r, const char* n, const ActionArgument& a) {
                if (const auto* value = fieldIn<Field>(a)) r[n] = std::string(nameOf(*value));
            },
            [](Fields& f, const char* n, ActionArgument&) { return f.string(n, true, f.deferred); }, finish};
}

// A member that another member of its kind writes and reads.
constexpr Member alongside(const char* name) { return {name, nullptr, nullptr, nullptr}; }

template <auto Field, auto valid, const char* reason>
bool checked(Fields& f, ActionArgument& a) {
    // The reason is set only when `valid` refuses the value.
    return valid(fieldIn<Field>(a)) || f.fail(reason);
}

// Named arrays because a string literal cannot be a template argument, whereas an array with
// static storage can.
constexpr char kFractionRange[] = "\"fraction\" must be 0.1 to 4";
constexpr char kDeltaRange[] = "\"delta\" must be non-zero and within -0.9 to 0.9";
constexpr char kNitsRange[] = "\"nits\" must be 80 to 1000";

bool submapAllowed(Fields& f, ActionArgument& a) {
    const std::string& name = fieldIn<&SubmapArg::name>(a);
    // The name has been read by now and is not empty, so only its content is checked here.
    if (name == "disable" || name.find(']') != std::string::npos)
        return f.fail("\"submap\" may not contain ']' or be 'disable'");
    return true;
}

bool tabIndexAllowed(Fields& f, ActionArgument& a) {
    // Negative indexes pass; only zero is refused.
    return fieldIn<&TabIndexArg::index>(a) != 0 || f.fail("\"index\" must not be 0");
}

template <auto Field>
bool poolNotOff(Fields& f, ActionArgument& a) {
    // Also runs when the optional "pool" was absent: the field is then empty, which differs from
    // "off" and passes.
    return fieldIn<Field>(a) != "off" || f.fail("\"pool\" cannot be off");
}

std::string_view displayName(ColumnDisplay display) { return display == ColumnDisplay::Tabbed ? "tabbed" : "normal"; }

bool nameRegion(Fields& f, ActionArgument& a) {
    // `deferred` holds the "region" text, stored there by the member's read step.
    auto region = windowRegionNamed(f.deferred);
    if (!region) return f.fail(formatText("unknown region \"{}\"", f.deferred));
    fieldIn<&WindowRegionArg::region>(a) = *region;
    return true;
}

bool nameDisplay(Fields& f, ActionArgument& a) {
    // The names accepted here must match those that displayName writes, or a written request could
    // not be read back.
    ColumnDisplay& display = fieldIn<&ColumnDisplayArg::display>(a);
    if (f.deferred == "normal")
        display = ColumnDisplay::Normal;
    else if (f.deferred == "tabbed")
        display = ColumnDisplay::Tabbed;
    else
        return f.fail("\"display\" must be normal or tabbed");
    return true;
}

bool nameAnchor(Fields& f, ActionArgument& a) {
    auto anchor = windowPositionAnchorNamed(f.deferred);
    if (!anchor) return f.fail(formatText("unknown anchor \"{}\"", f.deferred));
    fieldIn<&WindowMoveToArg::anchor>(a) = *anchor;
    return true;
}

// "workspace" (a position or a name) and "output" (when set) of a workspace.
void writeWorkspace(json& r, const WorkspaceArg& arg) {
    // The JSON type carries the alternative: an index is written as a number and a name as a
    // string, which is how workspacePayload tells them apart.
    if (const auto* index = std::get_if<WorkspaceIndex>(&arg.workspace))
        r["workspace"] = index->index;
    else
        r["workspace"] = std::get<WorkspaceName>(arg.workspace).name;
    // An empty output is left out, because the reader refuses an empty string.
    if (!arg.output.empty()) r["output"] = arg.output;
}

// Handles both members itself and ignores the name it is passed; "output" is listed next to it in
// the table only to be allowed.
constexpr Member kWorkspace{"workspace",
                            [](json& r, const char*, const ActionArgument& a) {
                                if (const auto* arg = std::get_if<WorkspaceArg>(&a)) writeWorkspace(r, *arg);
                            },
                            [](Fields& f, const char*, ActionArgument& a) {
                                auto arg = workspacePayload(f);
                                if (!arg) return false;
                                // Replaces the whole argument, not one field, so no other member
                                // of this kind may be read before it.
                                a = std::move(*arg);
                                return true;
                            },
                            nullptr};

// The workspace moved to an output, written only when it is named and read
// when either of its members is present.
constexpr Member kMovedWorkspace{"workspace",
                                 [](json& r, const char*, const ActionArgument& a) {
                                     const auto* arg = std::get_if<WorkspaceMoveToOutputArg>(&a);
                                     if (arg && arg->workspace) writeWorkspace(r, *arg->workspace);
                                 },
                                 [](Fields& f, const char*, ActionArgument& a) {
                                     // With neither member the moved workspace stays unset.
                                     // "output" alone goes on to workspacePayload, which fails
                                     // with "missing "workspace"".
                                     if (!f.has("workspace") && !f.has("output")) return true;
                                     // Changes only the workspace, because "destination" has
                                     // already been read into the same argument.
                                     auto& moved = std::get<WorkspaceMoveToOutputArg>(a);
                                     moved.workspace = workspacePayload(f);
                                     return moved.workspace.has_value();
                                 },
                                 nullptr};

// Gives either a fixed mode or a toggle with an optional cycle. In the returns below, the comma
// operator sets the reason first and then yields the empty result.
std::optional<ActionArgument> readLayout(Fields& f) {
    std::string layout;
    if (!f.string("layout", true, layout)) return std::nullopt;
    LayoutModeArg arg;
    if (auto mode = layoutModeNamed(layout)) {
        // A cycle has no meaning for a fixed layout, so it is refused instead of dropped.
        if (f.has("cycle")) return f.fail("\"cycle\" needs \"layout\": \"toggle\""), std::nullopt;
        arg.mode = *mode;
        return arg;
    }
    if (layout != "toggle") return f.fail(formatText("unknown layout \"{}\"", layout)), std::nullopt;
    const json* cycle = f.find("cycle");
    // A plain toggle is valid: both the mode and the cycle stay empty.
    if (!cycle) return arg;
    constexpr const char* kBadCycle = "\"cycle\" must list two or more distinct layouts";
    if (!cycle->is_array() || cycle->size() < 2) return f.fail(kBadCycle), std::nullopt;
    for (const auto& name : *cycle) {
        auto mode = name.is_string() ? layoutModeNamed(name.get_ref<const std::string&>()) : std::nullopt;
        // Unknown names, entries that are not strings and repeats share one reason. The search
        // covers the entries accepted so far, so a list naming the same layout twice fails at the
        // second one.
        if (!mode || std::ranges::find(arg.cycle, *mode) != arg.cycle.end()) return f.fail(kBadCycle), std::nullopt;
        arg.cycle.push_back(*mode);
    }
    return arg;
}

// "layout" and its "cycle".
constexpr Member kLayout{"layout",
                         [](json& r, const char*, const ActionArgument& a) {
                             const auto* arg = std::get_if<LayoutModeArg>(&a);
                             if (!arg) return;
                             // A set mode wins and its cycle is not written, since the reader
                             // refuses "cycle" next to a fixed layout.
                             if (arg->mode) {
                                 r["layout"] = std::string(layoutModeName(*arg->mode));
                                 return;
                             }
                             r["layout"] = "toggle";
                             if (arg->cycle.empty()) return;
                             json cycle = json::array();
                             for (auto mode : arg->cycle) cycle.push_back(std::string(layoutModeName(mode)));
                             r["cycle"] = std::move(cycle);
                         },
                         [](Fields& f, const char*, ActionArgument& a) {
                             auto arg = readLayout(f);
                             if (!arg) return false;
                             a = std::move(*arg);
                             return true;
                         },
                         nullptr};

// Written (as true) only when set; absent reads as false.
constexpr Member kSkipConfirmation{"skip_confirmation",
                                   [](json& r, const char* n, const ActionArgument& a) {
                                       // The pointer is null for another alternative, so it is
                                       // tested before it is read.
                                       if (const bool* skip = fieldIn<&QuitArg::skipConfirmation>(a); skip && *skip)
                                           r[n] = true;
                                   },
                                   [](Fields& f, const char* n, ActionArgument& a) {
                                       const json* skip = f.find(n);
                                       if (!skip) return true;
                                       // Only true and false are accepted; 1 or "true" is refused
                                       // instead of being converted.
                                       if (!skip->is_boolean())
                                           return f.fail("\"skip_confirmation\" must be a boolean");
                                       fieldIn<&QuitArg::skipConfirmation>(a) = skip->get<bool>();
                                       return true;
                                   },
                                   nullptr};

constexpr Presence kAlways = Presence::Always;
constexpr Presence kIfSet = Presence::IfSet;

// The members of each argument kind, by kind, in the order they are read.
const KindForm kKindForms[] = {
    {make<std::monostate>, {}},
    {make<SpawnArg>, {textMember<&SpawnArg::command, kAlways, true>("command")}},
    {make<SubmapArg>, {textMember<&SubmapArg::name, kAlways, true>("submap", submapAllowed)}},
    {make<FractionArg>,
     {numberMember<&FractionArg::value>("fraction",
                                        checked<&FractionArg::value, validActionFraction, kFractionRange>)}},
    {make<WorkspaceArg>, {kWorkspace, alongside("output")}},
    {make<WorkspaceMoveToOutputArg>,
     {textMember<&WorkspaceMoveToOutputArg::destination, kAlways, true>("destination"), kMovedWorkspace,
      alongside("output")}},
    {make<OutputArg>, {textMember<&OutputArg::output, kIfSet, true>("output")}},
    {make<OutputArg>, {textMember<&OutputArg::output, kIfSet, false>("output")}},
    {make<ScratchpadArg>, {textMember<&ScratchpadArg::name, kIfSet, false>("scratchpad")}},
    {make<WindowIdArg>, {textMember<&WindowIdArg::window, kIfSet, true>("window")}},
    {make<WindowIdArg>, {textMember<&WindowIdArg::window, kIfSet, false>("window")}},
    {make<FractionArg>,
     {numberMember<&FractionArg::value>("delta", checked<&FractionArg::value, validActionFractionDelta, kDeltaRange>)}},
    {make<LayoutModeArg>, {kLayout, alongside("cycle")}},
    {make<WindowRegionArg>, {namedMember<&WindowRegionArg::region, windowRegionName>("region", nameRegion)}},
    {make<ColumnDisplayArg>, {namedMember<&ColumnDisplayArg::display, displayName>("display", nameDisplay)}},
    {make<TabIndexArg>, {integerMember<&TabIndexArg::index>("index", tabIndexAllowed)}},
    {make<QuitArg>, {kSkipConfirmation}},
    {make<EffectWindowArg>,
     {textMember<&EffectWindowArg::effect, kIfSet, true>("effect"),
      textMember<&EffectWindowArg::window, kIfSet, false>("window")}},
    {make<EffectWindowArg>,
     {textMember<&EffectWindowArg::effect, kIfSet, false>("pool", poolNotOff<&EffectWindowArg::effect>),
      textMember<&EffectWindowArg::window, kIfSet, false>("window")}},
    {make<EffectScreenArg>,
     {textMember<&EffectScreenArg::effect, kIfSet, true>("effect"),
      textMember<&EffectScreenArg::output, kIfSet, false>("output")}},
    {make<EffectScreenArg>,
     {textMember<&EffectScreenArg::effect, kIfSet, false>("pool", poolNotOff<&EffectScreenArg::effect>),
      textMember<&EffectScreenArg::output, kIfSet, false>("output")}},
    {make<EffectCursorArg>, {textMember<&EffectCursorArg::effect, kIfSet, true>("effect")}},
    {make<EffectCursorArg>,
     {textMember<&EffectCursorArg::effect, kIfSet, false>("pool", poolNotOff<&EffectCursorArg::effect>)}},
    {make<SdrWhiteArg>,
     {numberMember<&SdrWhiteArg::nits>("nits", checked<&SdrWhiteArg::nits, validSdrWhiteNits, kNitsRange>),
      textMember<&SdrWhiteArg::output, kIfSet, false>("output")}},
    {make<WindowMoveToArg>,
     {namedMember<&WindowMoveToArg::anchor, windowPositionAnchorName>("anchor", nameAnchor),
      integerMember<&WindowMoveToArg::x>("x"), integerMember<&WindowMoveToArg::y>("y"),
      textMember<&WindowMoveToArg::window, kIfSet, false>("window")}},
    {make<WindowMoveByArg>,
     {integerMember<&WindowMoveByArg::dx>("dx"), integerMember<&WindowMoveByArg::dy>("dy"),
      textMember<&WindowMoveByArg::window, kIfSet, false>("window")}},
};

// The rows are found by the kind's numeric value, so their order must follow ActionArgKind. This
// catches a missing or extra row as long as WindowMoveBy is the last kind, but not two swapped
// rows. A new last kind needs its row added and its name put here.
static_assert(std::size(kKindForms) == size_t(Kind::WindowMoveBy) + 1, "one form per argument kind");

void writeArgument(json& r, Kind kind, const ActionArgument& argument) {
    // A kind beyond the table adds nothing, and the request then carries the action name alone.
    if (size_t(kind) >= std::size(kKindForms)) return;
    for (const Member& member : kKindForms[size_t(kind)].members)
        if (member.write) member.write(r, member.name, argument);
}

// Refuses a member the kind does not list, then reads every member, then
// checks and names them.
std::optional<ActionArgument> readArgument(Fields& f, Kind kind) {
    if (size_t(kind) >= std::size(kKindForms)) return f.fail("unsupported argument kind"), std::nullopt;
    const KindForm& form = kKindForms[size_t(kind)];
    // Compares with the names in the row, including those that only stand alongside another
    // member.
    auto listed = [&](std::string_view name) {
        return std::ranges::any_of(form.members, [&](const Member& member) { return name == member.name; });
    };
    if (!f.only(listed)) return std::nullopt;
    // Must come before the readers, which write straight into the fields of this alternative.
    ActionArgument argument = form.make();
    // Two passes, so a missing or mistyped member is reported before a bad value. With an unknown
    // anchor and no "x", the reason is the missing "x", not the anchor.
    for (const Member& member : form.members)
        if (member.read && !member.read(f, member.name, argument)) return std::nullopt;
    for (const Member& member : form.members)
        if (member.finish && !member.finish(f, argument)) return std::nullopt;
    return argument;
}

} // namespace

// Writes without checking: an argument out of range still goes into the request and is refused by
// actionFromRequest.
json actionRequest(const Keybind& binding) {
    json request = {{"cmd", "action"}};
    auto specs = actionSpecs();
    auto row = std::ranges::find_if(specs, [&](const ActionSpec& spec) { return spec.id == binding.action; });
    // Without a catalogue row there is no name to send. The request keeps only "cmd", and reading
    // it back fails with "missing "action"".
    if (binding.action == KeybindAction::None || row == specs.end()) return request;
    request["action"] = std::string(row->name);
    writeArgument(request, row->kind, binding.argument);
    return request;
}

std::optional<Keybind> actionFromRequest(const json& request, std::string& error) {
    const json* action = nullptr;
    // `action` is set only for an object, so everything after the null check, Fields included, can
    // count on the request being one.
    if (request.is_object()) {
        auto member = request.find("action");
        if (member != request.end() && member->is_string()) action = &*member;
    }
    if (!action) {
        error = "missing \"action\"";
        return std::nullopt;
    }
    const auto& name = action->get_ref<const std::string&>();
    const ActionSpec* spec = findActionSpec(std::string_view(name));
    if (!spec) {
        error = "unknown action: " + name;
        return std::nullopt;
    }
    // Kept apart from `error` so that the final message can name the action in front of it, as in:
    // invalid arguments for NAME: missing "window".
    std::string reason;
    Fields fields(request, reason);
    std::optional<ActionArgument> argument = readArgument(fields, spec->kind);
    if (!argument) {
        error = formatText("invalid arguments for {}: {}", name, reason);
        return std::nullopt;
    }
    // Only the action and its argument come from the request; the binding's other fields keep
    // their defaults.
    Keybind binding{};
    binding.action = spec->id;
    binding.argument = std::move(*argument);
    return binding;
}

json IpcCommands::action(IpcHost& host, const json& request) {
    std::string error;
    auto binding = actionFromRequest(request, error);
    if (!binding) return {{"err", error}};
    // The host reports failure through this text, so it must start out empty for the test below to
    // tell success from failure.
    error.clear();
    host.executeAction(*binding, error);
    if (!error.empty()) return {{"err", error}};
    // Success is the object {"ok": null}, so a client has to test for the key and not for its
    // value.
    return {{"ok", nullptr}};
}

} // namespace halvoren

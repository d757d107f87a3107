// The JSON form of a binding's action and argument: written by the client, read back and checked by the server.

#include "ipc/ipc_action_request.hpp"

#include <algorithm>
#include <cstdint>
#include <format>
#include <initializer_list>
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

constexpr int64_t kMaxWorkspacePosition = 64;

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};

bool isCycleKind(Kind kind) {
    return kind == Kind::EffectWindowCycle || kind == Kind::EffectScreenCycle || kind == Kind::EffectCursorCycle;
}

const char* effectMember(Kind kind) { return isCycleKind(kind) ? "pool" : "effect"; }

void putIfSet(json& object, const char* name, const std::string& value) {
    if (!value.empty()) object[name] = value;
}

void putWorkspace(json& request, const WorkspaceArg& arg) {
    if (const auto* index = std::get_if<WorkspaceIndex>(&arg.workspace))
        request["workspace"] = index->index;
    else
        request["workspace"] = std::get<WorkspaceName>(arg.workspace).name;
    putIfSet(request, "output", arg.output);
}

void writeArgument(json& r, Kind kind, const ActionArgument& argument) {
    std::visit(
        Overloaded{
            [](const std::monostate&) {},
            [&](const SpawnArg& a) { r["command"] = a.command; },
            [&](const SubmapArg& a) { r["submap"] = a.name; },
            [&](const FractionArg& a) { r[kind == Kind::FractionDelta ? "delta" : "fraction"] = a.value; },
            [&](const WorkspaceArg& a) { putWorkspace(r, a); },
            [&](const OutputArg& a) { putIfSet(r, "output", a.output); },
            [&](const ScratchpadArg& a) { putIfSet(r, "scratchpad", a.name); },
            [&](const WindowIdArg& a) { putIfSet(r, "window", a.window); },
            [&](const LayoutModeArg& a) {
                if (a.mode) {
                    r["layout"] = std::string(layoutModeName(*a.mode));
                    return;
                }
                r["layout"] = "toggle";
                if (a.cycle.empty()) return;
                json cycle = json::array();
                for (auto mode : a.cycle) cycle.push_back(std::string(layoutModeName(mode)));
                r["cycle"] = std::move(cycle);
            },
            [&](const ColumnDisplayArg& a) { r["display"] = a.display == ColumnDisplay::Tabbed ? "tabbed" : "normal"; },
            [&](const TabIndexArg& a) { r["index"] = a.index; },
            [&](const QuitArg& a) {
                if (a.skipConfirmation) r["skip_confirmation"] = true;
            },
            [&](const EffectWindowArg& a) {
                putIfSet(r, effectMember(kind), a.effect);
                putIfSet(r, "window", a.window);
            },
            [&](const EffectScreenArg& a) {
                putIfSet(r, effectMember(kind), a.effect);
                putIfSet(r, "output", a.output);
            },
            [&](const EffectCursorArg& a) { putIfSet(r, effectMember(kind), a.effect); },
            [&](const SdrWhiteArg& a) {
                r["nits"] = a.nits;
                putIfSet(r, "output", a.output);
            },
            [&](const WindowMoveToArg& a) {
                r["anchor"] = std::string(windowPositionAnchorName(a.anchor));
                r["x"] = a.x;
                r["y"] = a.y;
                putIfSet(r, "window", a.window);
            },
            [&](const WindowMoveByArg& a) {
                r["dx"] = a.dx;
                r["dy"] = a.dy;
                putIfSet(r, "window", a.window);
            },
            [&](const WindowRegionArg& a) { r["region"] = std::string(windowRegionName(a.region)); },
            [&](const WorkspaceMoveToOutputArg& a) {
                r["destination"] = a.destination;
                if (a.workspace) putWorkspace(r, *a.workspace);
            },
        },
        argument);
}

// An integer of the request within [low, high], compared without wrap-around.
std::optional<int64_t> boundedInteger(const json& value, long long low, long long high) {
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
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
    Fields(const json& request, std::string& error) : request_(request), error_(error) {}

    bool has(const char* name) const { return request_.contains(name); }

    bool only(std::initializer_list<std::string_view> allowed) {
        for (const auto& [name, value] : request_.items()) {
            if (name == "cmd" || name == "action") continue;
            if (std::ranges::find(allowed, std::string_view(name)) == allowed.end())
                return fail(formatText("unknown field \"{}\"", name));
        }
        return true;
    }

    bool number(const char* name, double& out) {
        auto member = request_.find(name);
        if (member == request_.end()) return fail(formatText("missing \"{}\"", name));
        if (!member->is_number()) return fail(formatText("\"{}\" must be a number", name));
        out = member->get<double>();
        return true;
    }

    bool integer(const char* name, int& out) {
        auto member = request_.find(name);
        if (member == request_.end()) return fail(formatText("missing \"{}\"", name));
        if (!member->is_number_integer()) return fail(formatText("\"{}\" must be an integer", name));
        auto value = boundedInteger(*member, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        if (!value) return fail(formatText("\"{}\" is out of range", name));
        out = int(*value);
        return true;
    }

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

    bool fail(std::string reason) {
        error_ = std::move(reason);
        return false;
    }

private:
    const json& request_;
    std::string& error_;
};

std::optional<WorkspaceArg> workspacePayload(Fields& fields) {
    WorkspaceArg arg;
    if (!fields.string("output", false, arg.output)) return std::nullopt;
    const json* workspace = fields.find("workspace");
    if (!workspace) {
        fields.fail("missing \"workspace\"");
        return std::nullopt;
    }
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

// The member names each argument kind may carry, by kind.
const std::initializer_list<std::string_view> kKindFields[] = {
    {},                      // none
    {"command"},             // spawn command
    {"submap"},              // submap name
    {"fraction"},            // fraction
    {"workspace", "output"}, // workspace
    {"destination", "workspace", "output"},
    {"output"}, // output (required)
    {"output"}, // output (optional)
    {"scratchpad"},
    {"window"}, // window (required)
    {"window"}, // window (optional)
    {"delta"},
    {"layout", "cycle"},
    {"region"},
    {"display"},
    {"index"},
    {"skip_confirmation"},
    {"effect", "window"},
    {"pool", "window"},
    {"effect", "output"},
    {"pool", "output"},
    {"effect"},
    {"pool"},
    {"nits", "output"},
    {"anchor", "x", "y", "window"},
    {"dx", "dy", "window"},
};

std::optional<ActionArgument> readLayout(Fields& f) {
    std::string layout;
    if (!f.string("layout", true, layout)) return std::nullopt;
    LayoutModeArg arg;
    if (auto mode = layoutModeNamed(layout)) {
        if (f.has("cycle")) return f.fail("\"cycle\" needs \"layout\": \"toggle\""), std::nullopt;
        arg.mode = *mode;
        return arg;
    }
    if (layout != "toggle") return f.fail(formatText("unknown layout \"{}\"", layout)), std::nullopt;
    const json* cycle = f.find("cycle");
    if (!cycle) return arg;
    constexpr const char* kBadCycle = "\"cycle\" must list two or more distinct layouts";
    if (!cycle->is_array() || cycle->size() < 2) return f.fail(kBadCycle), std::nullopt;
    for (const auto& name : *cycle) {
        auto mode = name.is_string() ? layoutModeNamed(name.get_ref<const std::string&>()) : std::nullopt;
        if (!mode || std::ranges::find(arg.cycle, *mode) != arg.cycle.end()) return f.fail(kBadCycle), std::nullopt;
        arg.cycle.push_back(*mode);
    }
    return arg;
}

std::optional<ActionArgument> readEffect(Fields& f, Kind kind) {
    bool cycle = isCycleKind(kind);
    std::string effect, target;
    if (!f.string(effectMember(kind), !cycle, effect)) return std::nullopt;
    bool window = kind == Kind::EffectWindowSet || kind == Kind::EffectWindowCycle;
    bool screen = kind == Kind::EffectScreenSet || kind == Kind::EffectScreenCycle;
    if (window && !f.string("window", false, target)) return std::nullopt;
    if (screen && !f.string("output", false, target)) return std::nullopt;
    if (cycle && effect == "off") return f.fail("\"pool\" cannot be off"), std::nullopt;
    if (window) return EffectWindowArg{effect, target};
    if (screen) return EffectScreenArg{effect, target};
    return EffectCursorArg{effect};
}

std::optional<ActionArgument> readArgument(Fields& f, Kind kind) {
    std::string text;
    switch (kind) {
    case Kind::None: return std::monostate{};
    case Kind::Command:
        if (!f.string("command", true, text)) return std::nullopt;
        return SpawnArg{text};
    case Kind::SubmapName:
        if (!f.string("submap", true, text)) return std::nullopt;
        if (text == "disable" || text.find(']') != std::string::npos)
            return f.fail("\"submap\" may not contain ']' or be 'disable'"), std::nullopt;
        return SubmapArg{text};
    case Kind::Fraction: {
        double value;
        if (!f.number("fraction", value)) return std::nullopt;
        if (!validActionFraction(value)) return f.fail(formatText("\"fraction\" must be 0.1 to {}", 4.0)), std::nullopt;
        return FractionArg{value};
    }
    case Kind::WorkspaceSelector:
        if (auto arg = workspacePayload(f)) return *arg;
        return std::nullopt;
    case Kind::WorkspaceToOutput: {
        WorkspaceMoveToOutputArg arg;
        if (!f.string("destination", true, arg.destination)) return std::nullopt;
        if (f.has("workspace") || f.has("output")) {
            arg.workspace = workspacePayload(f);
            if (!arg.workspace) return std::nullopt;
        }
        return arg;
    }
    case Kind::OutputName:
    case Kind::OptionalOutputName:
        if (!f.string("output", kind == Kind::OutputName, text)) return std::nullopt;
        return OutputArg{text};
    case Kind::OptionalScratchpad:
        if (!f.string("scratchpad", false, text)) return std::nullopt;
        return ScratchpadArg{text};
    case Kind::WindowId:
    case Kind::OptionalWindowId:
        if (!f.string("window", kind == Kind::WindowId, text)) return std::nullopt;
        return WindowIdArg{text};
    case Kind::FractionDelta: {
        double value;
        if (!f.number("delta", value)) return std::nullopt;
        if (!validActionFractionDelta(value))
            return f.fail("\"delta\" must be non-zero and within -0.9 to 0.9"), std::nullopt;
        return FractionArg{value};
    }
    case Kind::LayoutModeChoice: return readLayout(f);
    case Kind::RegionName: {
        if (!f.string("region", true, text)) return std::nullopt;
        auto region = windowRegionNamed(text);
        if (!region) return f.fail(formatText("unknown region \"{}\"", text)), std::nullopt;
        return WindowRegionArg{*region};
    }
    case Kind::ColumnDisplayName:
        if (!f.string("display", true, text)) return std::nullopt;
        if (text == "normal") return ColumnDisplayArg{ColumnDisplay::Normal};
        if (text == "tabbed") return ColumnDisplayArg{ColumnDisplay::Tabbed};
        return f.fail("\"display\" must be normal or tabbed"), std::nullopt;
    case Kind::TabIndex: {
        int index;
        if (!f.integer("index", index)) return std::nullopt;
        if (index == 0) return f.fail("\"index\" must not be 0"), std::nullopt;
        return TabIndexArg{index};
    }
    case Kind::QuitOptions: {
        const json* skip = f.find("skip_confirmation");
        if (!skip) return QuitArg{false};
        if (!skip->is_boolean()) return f.fail("\"skip_confirmation\" must be a boolean"), std::nullopt;
        return QuitArg{skip->get<bool>()};
    }
    case Kind::EffectWindowSet:
    case Kind::EffectWindowCycle:
    case Kind::EffectScreenSet:
    case Kind::EffectScreenCycle:
    case Kind::EffectCursorSet:
    case Kind::EffectCursorCycle: return readEffect(f, kind);
    case Kind::SdrWhite: {
        SdrWhiteArg arg;
        if (!f.number("nits", arg.nits) || !f.string("output", false, arg.output)) return std::nullopt;
        if (!validSdrWhiteNits(arg.nits)) return f.fail("\"nits\" must be 80 to 1000"), std::nullopt;
        return arg;
    }
    case Kind::WindowMoveTo: {
        WindowMoveToArg arg;
        if (!f.string("anchor", true, text) || !f.integer("x", arg.x) || !f.integer("y", arg.y) ||
            !f.string("window", false, arg.window))
            return std::nullopt;
        auto anchor = windowPositionAnchorNamed(text);
        if (!anchor) return f.fail(formatText("unknown anchor \"{}\"", text)), std::nullopt;
        arg.anchor = *anchor;
        return arg;
    }
    case Kind::WindowMoveBy: {
        WindowMoveByArg arg;
        if (!f.integer("dx", arg.dx) || !f.integer("dy", arg.dy) || !f.string("window", false, arg.window))
            return std::nullopt;
        return arg;
    }
    }
    return f.fail("unsupported argument kind"), std::nullopt;
}

} // namespace

json actionRequest(const Keybind& binding) {
    json request = {{"cmd", "action"}};
    auto specs = actionSpecs();
    auto row = std::ranges::find_if(specs, [&](const ActionSpec& spec) { return spec.id == binding.action; });
    if (binding.action == KeybindAction::None || row == specs.end()) return request;
    request["action"] = std::string(row->name);
    writeArgument(request, row->kind, binding.argument);
    return request;
}

std::optional<Keybind> actionFromRequest(const json& request, std::string& error) {
    const json* action = nullptr;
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
    std::string reason;
    Fields fields(request, reason);
    std::optional<ActionArgument> argument;
    auto kind = size_t(spec->kind);
    if (kind >= std::size(kKindFields))
        reason = "unsupported argument kind";
    else if (fields.only(kKindFields[kind]))
        argument = readArgument(fields, spec->kind);
    if (!argument) {
        error = formatText("invalid arguments for {}: {}", name, reason);
        return std::nullopt;
    }
    Keybind binding{};
    binding.action = spec->id;
    binding.argument = std::move(*argument);
    return binding;
}

json IpcCommands::action(IpcHost& host, const json& request) {
    std::string error;
    auto binding = actionFromRequest(request, error);
    if (!binding) return {{"err", error}};
    error.clear();
    host.executeAction(*binding, error);
    if (!error.empty()) return {{"err", error}};
    return {{"ok", nullptr}};
}

} // namespace halvoren

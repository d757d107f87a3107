// The top-level field list of the configuration, in reading order, and the choice words several tables share.

#include "config/config.hpp"
#include "config/fields/animation_tables.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/input_tables.hpp"
#include "config/fields/layout_tables.hpp"
#include "config/fields/output_tables.hpp"
#include "config/fields/rule_tables.hpp"
#include "config/registry.hpp"
#include "effects/effects_table.hpp"

#include <cctype>

namespace halvoren {
namespace {

using registry::KeyDescription;

// The include tables are consumed while the files are merged; the field
// exists so that the schema lists them.
registry::Field<Config> includeField() {
    KeyDescription table;
    table.type = "table";
    KeyDescription files;
    files.path = ".files";
    files.type = "string_array";
    files.format = "path";
    KeyDescription optional;
    optional.path = ".optional";
    optional.type = "table";
    KeyDescription optionalFiles = files;
    optionalFiles.path = ".optional.files";
    return registry::handRead<Config>("include", table, {files, optional, optionalFiles},
                                      [](Section&, Config&, registry::ReadContext&) {});
}

} // namespace

const registry::Fields<Config>& configFields() {
    // The section tables take their places in this list, in this reading
    // order, as they join the schema: colors, effects, animation, appearance,
    // overview, scratchpad, hot_corners, layout, general, drm, environment,
    // events, workspaces, screencast, input, output, keybinds, window_rule,
    // layer_rule, security_context_rule, workspace. A table that is not in
    // the list is reported as an unknown key.
    static const registry::Fields<Config> fields = [] {
        registry::Fields<Config> list;
        list.push_back(colorsTable());
        list.push_back(effectsTable());
        list.push_back(animationTable());
        list.push_back(appearanceTable());
        list.push_back(overviewTable());
        list.push_back(scratchpadTable());
        list.push_back(hotCornersTable());
        list.push_back(layoutTable());
        list.push_back(generalTable());
        list.push_back(drmTable());
        list.push_back(environmentTable());
        list.push_back(eventsTable());
        list.push_back(workspaceSettingsTable());
        list.push_back(screencastTable());
        list.push_back(inputTable());
        list.push_back(outputTable());
        list.push_back(keybindsTable());
        list.push_back(windowRuleTable());
        list.push_back(layerRuleTable());
        list.push_back(securityContextRuleTable());
        list.push_back(workspaceRulesTable());
        list.push_back(includeField());
        return list;
    }();
    return fields;
}

std::vector<registry::KeyDescription> registry::describeConfig(const Config& config) {
    std::vector<KeyDescription> out;
    describeFields(configFields(), config, "", out);
    return out;
}

const std::vector<registry::Choice<VrrMode>>& vrrModes() {
    static const std::vector<registry::Choice<VrrMode>> table{
        {"disabled", VrrMode::Disabled}, {"always", VrrMode::Always}, {"fullscreen", VrrMode::Fullscreen}};
    return table;
}

const std::vector<registry::Choice<HdrMode>>& hdrModes() {
    static const std::vector<registry::Choice<HdrMode>> table{
        {"off", HdrMode::Off}, {"on", HdrMode::On}, {"auto", HdrMode::Auto}, {"fullscreen", HdrMode::Fullscreen}};
    return table;
}

const std::vector<registry::Choice<ContentType>>& contentTypes() {
    static const std::vector<registry::Choice<ContentType>> table{{"none", ContentType::None},
                                                                  {"photo", ContentType::Photo},
                                                                  {"video", ContentType::Video},
                                                                  {"game", ContentType::Game}};
    return table;
}

std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace halvoren

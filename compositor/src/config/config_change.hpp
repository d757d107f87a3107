#pragma once
// What differs between two configurations: one flag per area of the file
// (ConfigChange), and one flag per kind of runtime update the difference
// requires (ConfigEffects), each with a readable summary for the log.

#include <string>
#include <vector>

namespace halvoren {

struct Config;

struct ConfigChange {
    bool colors = false;
    bool appearance = false;
    bool animation = false;
    bool overview = false;
    bool hotCorners = false;
    bool layout = false;
    bool workspaces = false;
    bool general = false;
    bool drm = false;
    bool environment = false;
    bool events = false;
    bool input = false;
    bool keybinds = false;
    bool outputs = false;
    bool windowRules = false;
    bool layerRules = false;
    bool securityContextRules = false;
    bool scratchpads = false;
    bool workspaceRules = false;
    bool effects = false;

    // `previous` is the live configuration, `next` the one replacing it.
    static ConfigChange between(const Config& previous, const Config& next);
    static ConfigChange everything();
    // The words of the set flags, joined by ", "; empty when none is set.
    std::string summary() const;

    bool operator==(const ConfigChange&) const = default;
};

struct ConfigEffects {
    bool outputState = false;
    bool tearingPolicy = false;
    bool directScanoutPolicy = false;
    bool workspaceInventory = false;
    bool workspaceLayout = false;
    bool sceneBlur = false;
    bool viewChrome = false;
    bool layerEffects = false;
    bool animationState = false;
    bool input = false;
    bool overviewPresentation = false;
    bool internalUi = false;
    bool effects = false;
    bool dialogAttachment = false;

    static ConfigEffects between(const Config& previous, const Config& next);
    static ConfigEffects everything();
    std::string summary() const;

    bool operator==(const ConfigEffects&) const = default;
};

// The effect names that key bindings and enabled hot corners refer to,
// sorted, each once.
std::vector<std::string> configuredEffectActionRoots(const Config& config);

} // namespace halvoren

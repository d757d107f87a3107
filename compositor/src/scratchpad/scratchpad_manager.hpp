#pragma once
// The named scratchpads: sets of windows taken off their workspaces and
// shown together on one output at a time, above the workspaces and over a
// dimmed (and optionally blurred) backdrop, and hidden again on demand.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

#include "animation/animated_value.hpp"
#include "server/animatable.hpp"

struct wlr_scene_blur;
struct wlr_scene_rect;
struct wlr_scene_tree;

namespace halvoren {

class Output;
class ScratchpadHost;
class View;
class Workspace;
struct DisplacedWorkspace;
struct WorkspaceLaunchAnchor;

class ScratchpadManager final : public Animatable {
public:
    struct Scratchpad {
        Output* output = nullptr;
        bool visible = false;
        bool active = false;
        View* lastFocused = nullptr;
        View* soloMember = nullptr;
        std::optional<std::chrono::steady_clock::time_point> spawnDeadline;
        std::string displacedFrom;
        std::optional<wlr_box> area;
    };

    struct Entry {
        View* view = nullptr;
        std::string scratchpad;
        std::string homeOutput;
        std::optional<std::pair<double, double>> homePosition;
        std::string homeWorkspace;
        uint64_t homeWorkspaceIndex = 0;
        bool homeWorkspaceDeclared = false;
        std::weak_ptr<WorkspaceLaunchAnchor> homeAnchor;
        std::shared_ptr<const DisplacedWorkspace> homeDisplaced;
        bool wasTiled = false;
    };

    enum class Admission : uint32_t { Manual = 0, Automatic = 1 };

    struct AutomaticAdmission {
        Output* homeOutput = nullptr;
        Workspace* homeWorkspace = nullptr;
        Output* refocusOutput = nullptr;
        std::optional<bool> tiled;
        bool replaceHome = false;
    };

    ScratchpadManager(ScratchpadHost& host, wlr_scene_tree* sceneTree);
    ~ScratchpadManager() override;
    ScratchpadManager(const ScratchpadManager&) = delete;
    ScratchpadManager& operator=(const ScratchpadManager&) = delete;

    // Animatable: the backdrops and the fade-outs of hidden members.
    uint8_t animationPhase() const override { return 2; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override;
    bool animatesOn(const Output* output) const override;

    // Lookups (scratchpad_registry.cpp).
    Scratchpad* findScratchpad(std::string_view name);
    const Scratchpad* findScratchpad(std::string_view name) const;
    bool hasScratchpad(std::string_view name) const { return findScratchpad(name) != nullptr; }
    Entry* findEntry(const View* view);
    const Entry* findEntry(const View* view) const;
    bool hasEntries(std::string_view name) const;
    bool contains(const View* view) const;
    std::string_view nameFor(const View* view) const;
    Output* outputFor(const View* view) const;
    Output* restoreOutputFor(const View* view) const;
    Output* presentationOutput(std::string_view name, Output* fallback) const;
    bool usesProportionalSize(std::string_view name) const;
    bool visibleOn(const Output* output) const;
    std::string_view activeOn(const Output* output) const;
    void deactivateOn(const Output* output);
    static bool presents(const Scratchpad& scratchpad, const View* view);
    // A member its hidden scratchpad still shows while it fades out.
    bool fadesOut(const View* view) const;
    bool ridesWithParent(const View* view, std::string_view name) const;
    View* memberFor(View* view, std::string_view name) const;
    void forgetLastFocused(Scratchpad& scratchpad, std::string_view name, const View* view);
    const std::map<std::string, Scratchpad, std::less<>>& all() const { return scratchpads_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // Focus bookkeeping (scratchpad_registry.cpp).
    View* focused(std::string_view name) const;
    bool hasFocus(std::string_view name) const;
    View* focusedOn(const Output* output) const;
    void noteFocus(View* view);
    bool refocusActive(Output* output);
    bool focusNext(std::string_view name);

    // Placing a shown member (scratchpad_registry.cpp).
    void syncViewPresentation(View* view, bool refit);
    void refitMaximized();
    void restorePresentation(View* view);

    // Admission (scratchpad_admission.cpp).
    bool admit(View* view, std::string_view name, Output* output, Admission admission,
               const AutomaticAdmission& context);
    bool moveToScratchpad(View* view, std::string_view name, Output* output);
    bool assignAutomatic(View* view, std::string_view name, Output* output, const AutomaticAdmission& context);
    bool assignFromParent(View* view, const View* parent, const AutomaticAdmission& context);

    // Showing and hiding (scratchpad_visibility.cpp), at once or with the
    // scratchpad fade.
    enum class Fade : uint8_t { Instant = 0, Animated = 1 };
    void setVisible(std::string_view name, bool visible, Fade fade);
    void hideAll();
    bool summon(std::string_view name, Output* output, View* window);
    bool toggle(std::string_view name, Output* output);
    bool showStep(std::string_view name, int step, Output* output);

    // The backdrop (scratchpad_backdrop.cpp).
    wlr_scene_rect* dimRectFor(Output* output);
    wlr_scene_blur* blurNodeFor(Output* output);
    void updateDimAndBlur(Output* output);
    void retargetBackdrop(Output* output, bool visible, bool animate);
    void applyConfig();

    // Leaving (scratchpad_restore.cpp).
    bool restoreView(View* view, Output* output, bool focus, Workspace* workspace);
    bool restoreFocused(std::string_view name);
    bool restoreToWorkspace(View* view, Workspace* workspace);
    void remove(View* view);

    // The configured set of scratchpads (scratchpad_reconcile.cpp).
    void reconcileConfig();

    // Outputs and member geometry (scratchpad_outputs.cpp).
    // A member's geometry follows its output's area from `from` to `to`:
    // scaled with it when `proportional`, and placed anew only when `move`.
    struct Remap {
        bool proportional;
        bool move;
    };
    void remapViewGeometry(View* view, const wlr_box& from, const wlr_box& to, Remap remap);
    void refreshOutputGeometry(Output* output);
    void moveScratchpad(std::string_view name, Output* output, View* exempt, bool forgetHome);
    void releaseOutput(Output* output);
    void moveOutput(Output* from, Output* to);
    uint64_t restoreDisplaced(Output* output);
    void finishMove(View* view, Output* output);

private:
    // A fading member at or below this opacity counts as gone.
    static constexpr float kGoneOpacity = 0.002f;

    struct Backdrop {
        wlr_scene_rect* dim = nullptr;
        wlr_scene_blur* blur = nullptr;
        bool blurTried = false;
        AnimatedValue progress;
    };

    bool fadesEnabled() const;
    // A member starts or ends fading out; the window is told, which keeps
    // it shown meanwhile.
    void beginFadingOut(View* view);
    void dropFadingOut(View* view);
    void recordHome(Entry& entry, Output* output, Workspace* workspace);
    void hideMemberAtOnce(View* view);
    // Where a restored member goes when no workspace is asked for.
    struct HomeDestination {
        Workspace* workspace = nullptr;
        Output* output = nullptr;
        // Back on the output its displaced home workspace was taken off.
        bool onDisplacedOrigin = false;
    };
    HomeDestination homeDestination(const Entry& entry, Output* scratchpadOutput);
    HomeDestination displacedHomeDestination(const Entry& entry, Output* fallback);

    ScratchpadHost& host_;
    wlr_scene_tree* sceneTree_ = nullptr;
    std::map<std::string, Scratchpad, std::less<>> scratchpads_;
    std::vector<Entry> entries_;
    std::vector<View*> fadingOut_;
    std::unordered_map<Output*, Backdrop> backdrops_;
    View* focusedMember_ = nullptr;
};

// The reference box of an output: its usable area, or its layout box when
// the usable area is empty.
wlr_box scratchpadReferenceBox(const Output* output);

} // namespace halvoren

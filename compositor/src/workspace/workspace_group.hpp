#pragma once
// The workspaces of one output: their order, the active and the previously
// active one, and the output's ext-workspace group.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/transition.hpp"
#include "config/workspace_resolution.hpp"
#include "server/animatable.hpp"
#include "workspace/workspace.hpp"

struct fx_effect_shader;
struct wlr_ext_workspace_group_handle_v1;
struct wlr_ext_workspace_handle_v1;
struct wlr_scene_node;

namespace halvoren {

class Output;
class Server;
struct EffectPreset;

class WorkspaceGroup final : public Animatable {
public:
    WorkspaceGroup(Server& server, Output& output);
    ~WorkspaceGroup() override;
    WorkspaceGroup(const WorkspaceGroup&) = delete;
    WorkspaceGroup& operator=(const WorkspaceGroup&) = delete;

    uint8_t animationPhase() const override { return 1; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override;
    bool animatesOn(const Output* other) const override { return other == &output; }

    Workspace* workspaceAt(size_t index) const;
    Workspace* workspaceAtClamped(size_t index) const;
    Workspace* workspaceNamed(std::string_view name) const;
    Workspace* workspaceFromHandle(wlr_ext_workspace_handle_v1* handle) const;

    void activate(Workspace* workspace, bool animate);
    // The one place a workspace becomes the active one: the active one, if
    // any, becomes `previous` and is deactivated, then `workspace` is
    // activated. The callers send their own notices.
    void makeActive(Workspace& workspace);

    // Workspace switches (workspace_switch.cpp). Progress is measured in
    // extents along the output's workspace axis: 0 shows the origin in
    // place, +1 the next side's workspace, -1 the previous side's. An
    // interactive switch (a swipe) calls slideBegin, slideApply with each
    // progress and slideSettle with the chosen direction.
    bool slideBegin(bool withPrevious, bool withNext);
    void slideApply(double progress);
    void slideSettle(int direction, double velocity);
    void slideFinish();
    bool switchRunning() const { return slideState.origin != nullptr; }
    double slidePosition() const { return slideState.progress; }
    // The output's workspace axis: 1 horizontal, 0 vertical.
    int workspaceAxis() const;
    // What a switch slides along: x for the horizontal axis, else y, over
    // the output's width or height in the layout; none while that is 0.
    struct SlideGeometry {
        double extent = 0.0;
        bool horizontal = false;
    };
    std::optional<SlideGeometry> slideGeometry() const;
    // The "reveal" style (workspace_reveal.cpp): the workspaces of a switch
    // stay in place and the workspaces' animation effect blends the outgoing
    // one into the incoming one. The output refreshes it every frame and
    // draws the two roots; without the effect the switch slides.
    void beginReveal();
    void refreshReveal();
    void abandonReveal();
    void cancelReveal();
    bool revealRunning() const { return slideState.revealShader != nullptr; }
    Workspace* revealIncoming(double progress) const;
    wlr_scene_node* revealRoot(bool incoming) const;
    struct SlideState {
        Workspace* origin = nullptr;
        Workspace* previousSide = nullptr;
        Workspace* nextSide = nullptr;
        double extent = 0.0;
        double progress = 0.0;
        bool horizontal = false;
        std::shared_ptr<fx_effect_shader> revealShader;
        std::shared_ptr<const EffectPreset> revealPreset;
        AnimationTransition revealTransition;
    };
    AnimatedValue slide;
    SlideState slideState;
    // Starts the switch state from the active workspace at a progress.
    void startSlide(const SlideGeometry& geometry, double progress);
    void bindSlideEffect();
    void select(Workspace* workspace);
    void deactivate(Workspace* workspace);
    void flushArrange();
    void refreshLayouts();

    // Swaps the active workspace with the one `step` places away.
    bool moveActiveWorkspace(int step);
    // Re-publishes names, positions and layout settings from the order.
    void refreshWorkspaceMetadata();

    // Dynamic workspaces (dynamic_workspaces.cpp).
    Workspace* appendDynamicWorkspace();
    Workspace* insertDynamicWorkspace(size_t index);
    // The ext-workspace create request: an empty dynamic workspace.
    Workspace* createWorkspace();
    void reconcileDynamic();
    void reconcileDynamicNames(const std::vector<ResolvedWorkspace>& entries);
    // After a configuration change: the workspace set the rules give now.
    void reconcileInventory();

    // Workspaces of other outputs (workspace_transfer.cpp).
    bool transferTo(Workspace& workspace, WorkspaceGroup& target, std::string* error);
    Workspace* displacedDestination(const std::shared_ptr<const DisplacedWorkspace>& record);
    Workspace* restoreTransferredWorkspace(const DisplacedWorkspace& record);
    bool pruneDisplacedWorkspaces();
    void invalidateLaunchReservations();
    // Launch reservations: an emptied dynamic workspace that a pending
    // launch still names is held back, hidden from the list and from
    // ext-workspace, until its window comes or the launch is given up.
    void holdBackWorkspaceAt(size_t index);
    void restoreLaunchWorkspace(Workspace& workspace);
    // The workspaces of the output, held-back ones included (the limit
    // counts both).
    size_t workspaceTotal() const { return workspaces.size() + heldBack.size(); }

    // A fresh identifier "{output}:{n}" no workspace of any output carries.
    std::string nextWorkspaceId();
    // What the configuration gives the workspace at this slot of the output.
    ResolvedLayoutConfig layoutForSlot(std::string_view name, bool declared, size_t index) const;
    // Appends a workspace with the layout the configuration gives its slot;
    // null at the limit.
    Workspace* appendWorkspace(std::string name, bool declared, ResolvedLayoutConfig settings);
    // Makes a workspace for a slot without placing it in the list.
    std::unique_ptr<Workspace> createConfiguredWorkspace(std::string name, bool declared, size_t index,
                                                         ResolvedLayoutConfig settings);
    // The settings a workspace should have at a position now.
    ResolvedLayoutConfig workspaceLayout(const Workspace& workspace, size_t index, bool keepTransferred) const;
    // Takes the workspace at a position out of the list and destroys it.
    void destroyWorkspaceAt(size_t index);

    Server& server;
    Output& output;
    wlr_ext_workspace_group_handle_v1* handle = nullptr;
    Workspace* active = nullptr;
    Workspace* previous = nullptr;
    bool dynamic = true;
    uint64_t omittedDeclarations = 0;
    uint32_t idCounter = 1;
    // Declared names transferred from here to another output.
    std::vector<std::string> transferredNames;
    std::vector<std::unique_ptr<Workspace>> workspaces;
    std::vector<std::unique_ptr<Workspace>> heldBack;
};

} // namespace halvoren

#pragma once
// What the scratchpads need of the compositor around them: outputs by name,
// keyboard focus, the launcher, the pointer's drags and the animation clock.
// The server implements it (scratchpad_host.cpp); the manager sees
// nothing else of it.

#include <cstdint>
#include <memory>
#include <string_view>

struct wlr_scene_node;

namespace halvoren {

class Animatable;
struct AnimatedValue;
struct DisplacedWorkspace;
class Output;
class View;
class Workspace;
enum class FocusReason : uint8_t;

class ScratchpadHost {
public:
    virtual ~ScratchpadHost() = default;

    // The enabled output with this connector name, or null.
    virtual Output* enabledOutputNamed(std::string_view name) const = 0;

    // A stand-in for a workspace of an output that went away, on the
    // preferred output or another that has room; null when none has.
    virtual Workspace* displacedDestination(const std::shared_ptr<const DisplacedWorkspace>& record,
                                            Output* preferred) = 0;
    // Windows with a displaced home look for it again soon.
    virtual void scheduleDisplacedRestore() = 0;

    // Keyboard focus.
    virtual void focusWindow(View* view, FocusReason reason) = 0;
    virtual void refocusOutput(Output* output) = 0;
    virtual void refocusAnywhere() = 0;
    virtual void clearKeyboardFocus() = 0;
    virtual bool exclusiveKeyboardLayer() const = 0;
    virtual bool sessionLocked() const = 0;

    // Starts a shell command; `label` names it in the log.
    virtual void spawnCommand(const char* command, const char* label) = 0;
    virtual void scheduleWindowsEvent() = 0;

    // The pointer holds this window in a grab (a move, armed or under way,
    // or a resize); ends such a grab.
    virtual bool draggingWindow(const View* view) const = 0;
    virtual void endPointerDrag() = 0;
    // The pointer carries this window: a move under way, not a resize.
    virtual bool carryingWindow(const View* view) const = 0;

    // The overview is open, opening or closing: scratchpads stay hidden.
    virtual bool overviewActive() const = 0;

    // Binds the scratchpad animation effect to a backdrop node for the
    // progress of its fade.
    virtual void bindBackdropEffect(wlr_scene_node* node, const AnimatedValue& progress) = 0;

    virtual void registerAnimated(Animatable* animatable) = 0;
    virtual void unregisterAnimated(Animatable* animatable) = 0;
};

} // namespace halvoren

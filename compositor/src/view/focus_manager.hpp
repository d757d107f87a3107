#pragma once
// The keyboard-focus policy: which window or layer surface gets the keyboard,
// where focus goes when the focused thing goes away, and the pointer's hit
// test over the scene.

#include <cstdint>

struct wlr_surface;

namespace halvoren {

class LayerSurface;
class Output;
class Server;
class View;
class Workspace;

// Why a window is being focused; the names appear in focus log lines.
enum class FocusReason : uint8_t {
    Directional = 0,
    PointerPress = 1,
    PointerHover = 2,
    Grab = 3,
    DragDrop = 4,
    Gesture = 5,
    Startup = 6,
    XdgActivation = 7,
    ForeignActivation = 8,
};

const char* focusReasonName(FocusReason reason);

// The active workspace of the preferred output; null without one.
Workspace* activeWorkspace(Server& server);
// The window holding the seat's keyboard focus, or null.
View* seatFocusedWindow(Server& server);
// The seat-focused window when it is a scratchpad member, else null.
View* focusedScratchpadWindow(Server& server);
// The keyboard focus is on a scratchpad window, or nothing has it while a
// scratchpad is shown on the preferred output: window actions leave the
// workspace alone then.
bool scratchpadHoldsFocus(Server& server);
// The window most actions act on: the seat-focused window, else (unless a
// scratchpad holds focus) the focused window of the active workspace.
View* focusedWindow(Server& server);

class FocusManager {
public:
    explicit FocusManager(Server& server) : server(server) {}

    void focusView(View* view, FocusReason reason);
    void deactivateViews(View* except);
    void clearKeyboardFocus();
    void clearNormalFocus();
    bool retainCurrentKeyboardFocus();
    // Keyboard focus back to the window still shown as activated (after a drag).
    void restoreActivatedViewKeyboardFocus();
    void refocus();
    void refocus(Output* output);
    void refocusExplicit(Output* output);
    void refocusFallback(Output* output);
    // A layer surface of `output` may have stopped or started taking the
    // keyboard (a fullscreen window came over the top layer or left it).
    void refreshLayerFocus(Output* output);
    // The mapped top or overlay layer surface that holds the keyboard
    // exclusively, overlay first; null when none does.
    LayerSurface* exclusiveKeyboardLayer() const;
    // The window under a layout point, with the surface hit and its local
    // coordinates; the surface may be set when no window is returned.
    View* viewAt(double lx, double ly, wlr_surface** surface, double* sx, double* sy) const;

    Server& server;
    bool lastFocusRaised = true;
};

} // namespace halvoren

#pragma once
// The keybinding cheatsheet: the configured bindings, grouped and labelled,
// in the middle of the preferred output until the next key or click.

#include "ui/overlay_panel.hpp"

namespace halvoren {

class OverlayHost;

class Cheatsheet {
public:
    Cheatsheet(OverlayHost& host, wlr_scene_tree* parent);
    ~Cheatsheet();
    Cheatsheet(const Cheatsheet&) = delete;
    Cheatsheet& operator=(const Cheatsheet&) = delete;

    // Draws (or redraws) it unless the session is locked.
    void show();
    // show(), or a wait for the configuration's missing include files.
    void showOnStartup();
    void toggle();
    void hide();
    // Redraws it for the current outputs and configuration; draws a waiting
    // start-up show once the include files are there.
    void relayout();
    bool visible() const { return panel_.shown(); }
    bool pendingStartupShow() const { return pendingStartupShow_; }
    wlr_scene_tree* panelTree() const { return panel_.tree(); }

private:
    void render();

    OverlayHost& host_;
    OverlayPanel panel_;
    bool pendingStartupShow_ = false;
};

} // namespace halvoren

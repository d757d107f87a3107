#pragma once
// The modal question the compositor asks in the middle of the screen; the
// server and the input devices answer it and hide it.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/overlay_panel.hpp"

namespace halvoren {

class OverlayHost;

class QuitConfirm {
public:
    enum class Kind : uint8_t { Quit = 0, ScreencastTarget = 1, InputEmulation = 2, InputCapture = 3 };

    QuitConfirm(OverlayHost& host, wlr_scene_tree* parent);
    ~QuitConfirm();
    QuitConfirm(const QuitConfirm&) = delete;
    QuitConfirm& operator=(const QuitConfirm&) = delete;

    void show(Kind kind);
    void showInputEmulation(std::string_view label);
    void showInputCapture(std::string_view label, unsigned mode);
    void hide() { panel_.clear(); }
    void relayout();
    bool shown() const { return panel_.shown(); }
    Kind kind() const { return kind_; }
    // The approval mode an input-capture question offers to remember.
    unsigned approvalMode() const { return mode_; }
    // The markup of the question as drawn.
    std::string markup() const;
    wlr_scene_tree* panelTree() const { return panel_.tree(); }

private:
    void render();

    OverlayHost& host_;
    OverlayPanel panel_;
    Kind kind_ = Kind::Quit;
    std::string label_;
    unsigned mode_ = 0;
};

} // namespace halvoren

#pragma once
// The banner at the top of the screen that lists the problems of the
// configuration file; warnings alone go away after ten seconds.

#include <string>
#include <vector>

#include "config/config_diagnostic.hpp"
#include "ui/overlay_panel.hpp"

struct wl_event_source;

namespace halvoren {

class OverlayHost;

class ConfigBanner {
public:
    ConfigBanner(OverlayHost& host, wlr_scene_tree* parent);
    ~ConfigBanner();
    ConfigBanner(const ConfigBanner&) = delete;
    ConfigBanner& operator=(const ConfigBanner&) = delete;

    void show(const std::vector<ConfigDiagnostic>& diagnostics);
    void hide();
    void relayout();
    bool shown() const { return panel_.shown(); }
    bool sticky() const { return sticky_; }
    // The problems it shows; empty while hidden.
    const std::vector<ConfigDiagnostic>& diagnostics() const { return kept_; }
    // The markup of the kept diagnostics; configDir is the configuration's folder.
    static std::string markup(const std::vector<ConfigDiagnostic>& diagnostics, const std::string& configDir);
    wlr_scene_tree* panelTree() const { return panel_.tree(); }

private:
    static int onHideTimer(void* data);
    void render();

    OverlayHost& host_;
    OverlayPanel panel_;
    wl_event_source* hideTimer_ = nullptr;
    std::vector<ConfigDiagnostic> kept_;
    bool sticky_ = false;
};

} // namespace halvoren

// The banner listing the configuration file's problems, hidden after a while when they are warnings only.

#include "ui/config_banner.hpp"

#include <algorithm>
#include <format>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "app/text_format.hpp"
#include "config/config_store.hpp"
#include "ui/overlay_host.hpp"

namespace halvoren {
namespace {

// Shows configuration problems in a panel at the top of the output, errors before warnings. A new
// list is copied and drawn; the copy lets relayout redraw it later and, while not empty, marks the
// banner as active. A list with an error stays until it is hidden or replaced, while warnings
// alone start a timer that hides it. Hiding drops the panel, the copy and the timer together.
constexpr size_t kListed = 6;
constexpr int kWarningsShownMs = 10000;

bool isError(const ConfigDiagnostic& d) { return d.severity == ConfigDiagnostic::Error; }

std::string location(const ConfigDiagnostic& d, const std::string& configDir) {
    if (d.file.empty()) return {};
    std::string prefix = configDir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::string text = !prefix.empty() && d.file.starts_with(prefix) ? d.file.substr(prefix.size()) : d.file;
    // Zero means no position; without a line the column is left out too, as it would read as a
    // line number.
    if (d.line != 0) {
        text += formatText(":{}", d.line);
        if (d.column != 0) text += formatText(":{}", d.column);
    }
    return text;
}

} // namespace

ConfigBanner::ConfigBanner(OverlayHost& host, wlr_scene_tree* parent) : host_(host), panel_(parent) {}

ConfigBanner::~ConfigBanner() { hide(); }

void ConfigBanner::show(const std::vector<ConfigDiagnostic>& diagnostics) {
    // The old timer goes first, or it would hide the new list early, even one with errors.
    if (hideTimer_) wl_event_source_remove(hideTimer_);
    hideTimer_ = nullptr;
    if (diagnostics.empty()) {
        hide();
        return;
    }
    // The caller may pass the kept list itself, which needs no copy.
    if (&diagnostics != &kept_) kept_ = diagnostics;
    sticky_ = std::any_of(kept_.begin(), kept_.end(), isError);
    render();
    if (!sticky_) {
        hideTimer_ = wl_event_loop_add_timer(host_.overlayEventLoop(), onHideTimer, this);
        // If no timer could be made, the warnings stay until hide() or the next show().
        if (hideTimer_) wl_event_source_timer_update(hideTimer_, kWarningsShownMs);
    }
}

void ConfigBanner::hide() {
    panel_.clear();
    kept_.clear();
    sticky_ = false;
    if (hideTimer_) wl_event_source_remove(hideTimer_);
    hideTimer_ = nullptr;
}

void ConfigBanner::relayout() {
    // Leaves the timer alone, so a redraw does not prolong the display of warnings. It also
    // retries a banner whose image or panel could not be made before.
    if (!kept_.empty()) render();
}

int ConfigBanner::onHideTimer(void* data) {
    // This removes the timer from within its own callback, which libwayland permits: it frees a
    // removed source only later.
    static_cast<ConfigBanner*>(data)->hide();
    return 0;
}

std::string ConfigBanner::markup(const std::vector<ConfigDiagnostic>& list, const std::string& configDir) {
    std::vector<const ConfigDiagnostic*> order;
    for (const ConfigDiagnostic& d : list) order.push_back(&d);
    // Stable, so errors and warnings each keep their reported order. It sorts pointers, leaving
    // the caller's list as it was.
    std::stable_partition(order.begin(), order.end(), [](const ConfigDiagnostic* d) { return isError(*d); });
    // After the partition the first entry is an error if there is one at all.
    const bool error = !order.empty() && isError(*order.front());
    const auto& colors = config().colors;
    const std::string accent = rgbaHex(error ? colors.error : colors.warning);
    const std::string muted = rgbaHex(colors.text_muted);
    const std::string message = rgbaHex(colors.text_primary);
    // Counts the whole list, so one error and two warnings read "3 configuration problems".
    const size_t n = list.size();
    const std::string headline = n == 1 ? (error ? "Configuration error" : "Configuration warning")
                                        : formatText("{} configuration {}", n, error ? "problems" : "warnings");
    std::string text =
        formatText("<span size='13pt' weight='bold' foreground='{}'>{}</span>\n", accent, escapeMarkup(headline));
    // With errors sorted first, the cut reaches an error only when there are more than six. For 8
    // entries six are listed and the footer says "+2 more".
    for (size_t i = 0; i < std::min(n, kListed); ++i) {
        const ConfigDiagnostic& d = *order[i];
        text += formatText("\n<span foreground='{}'>•</span> ", rgbaHex(isError(d) ? colors.error : colors.warning));
        if (const std::string where = location(d, configDir); !where.empty())
            text += formatText("<span foreground='{}'>{}</span>  ", muted, escapeMarkup(where));
        // Escaped because a message may contain characters such as < or &, which would break the
        // markup.
        text += formatText("<span foreground='{}'>{}</span>", message, escapeMarkup(d.message));
    }
    std::string footer = n > kListed ? formatText("+{} more · ", n - kListed) : std::string();
    footer += error ? "configuration not applied · run `brivel config validate`" : "run `brivel config validate`";
    text += formatText("\n\n<span foreground='{}'>{}</span>", muted, escapeMarkup(footer));
    return text;
}

void ConfigBanner::render() {
    panel_.clear();
    const OverlayTarget target = overlayTarget(host_);
    // The padding is part of the image, so the panel takes exactly the image's size and the text
    // goes in at 0, 0.
    TextBufferResult text = renderTextBuffer({.markup = markup(kept_, configRootPath().parent_path().string()),
                                              .font = "monospace 11",
                                              .width = overlayTextWidth(target),
                                              .padding = 20,
                                              .scale = target.scale,
                                              .indent = 18});
    // Nothing is shown then, but the list is kept for the next relayout().
    if (!text.buffer) return;
    const bool error = std::any_of(kept_.begin(), kept_.end(), isError);
    const auto& colors = config().colors;
    if (!panel_.build(text.width, text.height, 2, error ? colors.error : colors.warning)) {
        // The image has not been handed to the panel yet, so it must be released here.
        wlr_buffer_drop(text.buffer);
        return;
    }
    panel_.addText(text, 0, 0);
    if (target.hasOutput)
        panel_.place(target.box.x + std::max(0, (target.box.width - text.width) / 2), target.box.y + 24);
    else
        panel_.place(24, 24);
}

} // namespace halvoren

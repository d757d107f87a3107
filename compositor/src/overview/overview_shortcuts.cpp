// The overview's letter shortcuts: the labels, who gets which (windows keep
// theirs while the overview stays open), the letters typed so far and the
// badge each card shows in its corner.

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <format>

#include "server/scene.hpp"

extern "C" {
#include <wlr/interfaces/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "overview/overview_host.hpp"
#include "ui/scene_paint.hpp"
#include "ui/text_buffer.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string loweredText(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), lowered);
    return out;
}

bool rejectInput(wlr_scene_buffer*, double*, double*) { return false; }

} // namespace

std::vector<std::string> shortcutLabels(uint64_t count, std::string_view alphabet) {
    if (alphabet.size() < 2) return {};
    std::deque<std::string> queue;
    for (char c : alphabet) queue.emplace_back(1, c);
    while (queue.size() < count) {
        std::string last = std::move(queue.back());
        queue.pop_back();
        for (char c : alphabet) queue.push_back(last + c);
    }
    const size_t n = std::min<uint64_t>(count, queue.size());
    return {queue.begin(), queue.begin() + std::ptrdiff_t(n)};
}

void Overview::assignShortcuts() {
    shortcutInput_.clear();
    shortcutsDirty_ = true;
    applyProgress();
}

void Overview::forgetShortcut(const View* view) {
    std::erase_if(shortcutAssignments_, [&](const ShortcutAssignment& entry) { return entry.view == view; });
}

void Overview::updateShortcutAssignments() {
    const Config& cfg = config();
    auto clearAll = [&](const std::vector<Card*>& keep) {
        for (const auto& state : outputs_)
            for (const auto& card : state->cards) {
                if (std::ranges::find(keep, card.get()) != keep.end()) continue;
                card->labelMatch = 0;
                if (card->label.empty()) continue;
                card->label.clear();
                renderCardShortcut(*card);
            }
    };
    if (!open_ || closing_ || !cfg.overview.shortcuts || cfg.overview.shortcut_keys.size() < 2) {
        clearAll({});
        return;
    }
    // The preferred output first, then the others in order.
    std::vector<OutputState*> order;
    if (OutputState* preferred = stateFor(host_.overviewPreferredOutput())) order.push_back(preferred);
    for (const auto& state : outputs_)
        if (std::ranges::find(order, state.get()) == order.end()) order.push_back(state.get());

    std::vector<Card*> ordered;
    const double z = settledZoomValue();
    for (OutputState* state : order) {
        PreviewMetrics metrics;
        WorkspaceGroup* group = state->output->workspaceGroup.get();
        if (!group || group->workspaces.empty() || !previewMetrics(*state, z, metrics)) continue;
        const double t = state->rowAnimation.to;
        std::vector<size_t> visible;
        for (size_t i = 0; i < group->workspaces.size(); ++i) {
            const wlr_box box = previewBox(metrics, t, i);
            wlr_box hit;
            if (wlr_box_intersection(&hit, &box, &metrics.outputBox)) visible.push_back(i);
        }
        std::ranges::stable_sort(visible,
                                 [&](size_t a, size_t b) { return std::abs(double(a) - t) < std::abs(double(b) - t); });
        for (size_t i : visible) {
            struct Positioned {
                Card* card;
                int32_t x, y;
            };
            std::vector<Positioned> cards;
            const wlr_box p = previewBox(metrics, t, i);
            for (const auto& card : state->cards) {
                if (card->workspaceIndex != i || !card->view || !card->view->mapped) continue;
                cards.push_back({card.get(),
                                 p.x + int32_t(std::lround((card->view->layoutTargetX() - metrics.outputBox.x) * z)),
                                 p.y + int32_t(std::lround((card->view->layoutTargetY() - metrics.outputBox.y) * z))});
            }
            const bool horizontal = metrics.axis == 1;
            std::ranges::stable_sort(cards, [&](const Positioned& a, const Positioned& b) {
                return horizontal ? std::pair(a.y, a.x) < std::pair(b.y, b.x)
                                  : std::pair(a.x, a.y) < std::pair(b.x, b.y);
            });
            for (const Positioned& entry : cards) ordered.push_back(entry.card);
        }
    }
    for (Card* card : ordered)
        if (std::ranges::none_of(shortcutAssignments_, [&](const auto& entry) { return entry.view == card->view; }))
            shortcutAssignments_.push_back({card->view, {}});
    shortcutLabelCount_ = std::max<uint64_t>(shortcutLabelCount_, shortcutAssignments_.size());
    const std::vector<std::string> labels = shortcutLabels(shortcutLabelCount_, cfg.overview.shortcut_keys);
    std::vector<bool> taken(labels.size(), false);
    // Windows keep the labels they had while those stay in the set.
    for (auto& entry : shortcutAssignments_) {
        auto found = std::ranges::find(labels, entry.label);
        const size_t at = size_t(found - labels.begin());
        if (!entry.label.empty() && found != labels.end() && !taken[at])
            taken[at] = true;
        else
            entry.label.clear();
    }
    for (auto& entry : shortcutAssignments_) {
        if (!entry.label.empty()) continue;
        auto free = std::ranges::find(taken, false);
        if (free == taken.end()) break;
        *free = true;
        entry.label = labels[size_t(free - taken.begin())];
    }
    for (Card* card : ordered) {
        auto entry = std::ranges::find_if(shortcutAssignments_, [&](const auto& e) { return e.view == card->view; });
        const std::string label = entry != shortcutAssignments_.end() ? entry->label : std::string();
        card->labelMatch = 0;
        if (label == card->label) continue;
        card->label = label;
        renderCardShortcut(*card);
    }
    clearAll(ordered);
}

void Overview::refreshShortcutMatches() {
    const size_t typed = shortcutInput_.size();
    for (const auto& state : outputs_)
        for (const auto& card : state->cards) {
            if (card->label.empty()) continue;
            uint64_t match = kNoMatch;
            if (typed == 0)
                match = 0;
            else if (card->label.size() >= typed && loweredText(card->label.substr(0, typed)) == shortcutInput_)
                match = typed;
            const uint64_t before = card->labelMatch;
            card->labelMatch = match;
            const bool alike = (before == 0 || before == kNoMatch) && (match == 0 || match == kNoMatch);
            if (before != match && !alike) renderCardShortcut(*card);
        }
    applyProgress();
    scheduleFrames();
}

void Overview::clearShortcutInput() {
    shortcutInput_.clear();
    refreshShortcutMatches();
}

// Badges -----------------------------------------------------------------------

void Overview::renderCardShortcut(Card& card) {
    if (card.badgeTree) wlr_scene_node_destroy(&card.badgeTree->node);
    card.badgeTree = nullptr;
    card.badgeBackground = nullptr;
    card.badgeText = nullptr;
    card.badgeWidth = card.badgeHeight = 0;
    if (card.label.empty() || !card.tree || !card.state || !card.state->output) return;
    const Config& cfg = config();
    const double scale = std::max(1.0, std::ceil(double(card.state->output->wlrOutput->scale)));
    const uint64_t m = card.labelMatch == kNoMatch ? 0 : std::min<uint64_t>(card.labelMatch, card.label.size());
    const std::string typed = escapeMarkup(card.label.substr(0, m));
    const std::string rest = escapeMarkup(card.label.substr(m));
    TextBufferParams params;
    params.markup =
        std::format("<span foreground='{}' weight='bold'>{}</span><span foreground='{}' weight='bold'>{}</span>",
                    rgbaHex(cfg.colors.text_primary), typed, rgbaHex(cfg.colors.overview.badge), rest);
    params.font = "monospace 19";
    params.width = 350;
    params.scale = scale;
    TextBufferResult text = renderTextBuffer(params);
    if (!text.buffer) return;
    card.badgeTree = wlr_scene_tree_create(card.tree);
    if (!card.badgeTree) {
        wlr_buffer_drop(text.buffer);
        return;
    }
    const int32_t width = std::max(text.width + 16, text.height);
    card.badgeBackground = makeRect(card.badgeTree, false);
    card.badgeText = wlr_scene_buffer_create(card.badgeTree, text.buffer);
    wlr_buffer_drop(text.buffer);
    if (!card.badgeBackground || !card.badgeText) {
        wlr_scene_node_destroy(&card.badgeTree->node);
        card.badgeTree = nullptr;
        card.badgeBackground = nullptr;
        card.badgeText = nullptr;
        return;
    }
    wlr_scene_rect_set_size(card.badgeBackground, width, text.height);
    wlr_scene_node_set_position(&card.badgeText->node, (width - text.width) / 2, 0);
    wlr_scene_buffer_set_dest_size(card.badgeText, text.width, text.height);
    card.badgeText->point_accepts_input = rejectInput;
    card.badgeWidth = width;
    card.badgeHeight = text.height;
    wlr_scene_node_raise_to_top(&card.badgeTree->node);
    wlr_scene_node_set_enabled(&card.badgeTree->node, false);
}

void Overview::placeBadge(Card& card, const PreviewMetrics& metrics, int32_t radius) {
    if (!card.badgeTree) return;
    const float shown = float(std::clamp(progress_, 0.0, 1.0));
    const wlr_box& box = card.box;
    const bool fits = card.badgeWidth + 11 < box.width && card.badgeHeight + 11 < box.height;
    if (!fits || card.labelMatch == kNoMatch || card.label.empty() || closing_ || &card == dragCard_ ||
        shown <= 0.01f) {
        wlr_scene_node_set_enabled(&card.badgeTree->node, false);
        return;
    }
    const wlr_box& usable = metrics.usableArea;
    const int32_t x = std::min(std::max(6, std::max(box.x, usable.x) + 6 - box.x), box.width - card.badgeWidth - 6);
    const int32_t y = std::min(std::max(6, std::max(box.y, usable.y) + 6 - box.y), box.height - card.badgeHeight - 6);
    wlr_scene_node_set_position(&card.badgeTree->node, x, y);
    wlr_scene_node_set_enabled(&card.badgeTree->node, true);
    wlr_scene_buffer_set_opacity(card.badgeText, shown);
    const Config& cfg = config();
    std::array<float, 4> plate{};
    for (size_t c = 0; c < 3; ++c) plate[c] = std::lerp(cfg.colors.background[c], cfg.colors.overview.badge[c], 0.09f);
    plate[3] = 1.0f;
    setRectColor(card.badgeBackground, plate, shown);
    wlr_scene_rect_set_corner_radius(card.badgeBackground,
                                     std::min(radius, std::min(card.badgeWidth, card.badgeHeight) / 2));
}

} // namespace halvoren

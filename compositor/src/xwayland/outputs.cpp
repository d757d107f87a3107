// Output regions in X coordinates and the xdg-output manager that tells
// Xwayland about them.

#include "xwayland/outputs.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "input/wlroots.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "app/listener.hpp"
#include "output/output_identity.hpp"
#include "xdg-output-unstable-v1-protocol.h"

namespace halvoren {
namespace {

// Ties each output that has a non-empty layout box to a box in X pixels, and reports the X boxes
// to Xwayland over xdg-output. update() rebuilds regions_ from the layout, then send() passes
// changed boxes to the bound objects in entries_. Clients arrive through onBind() and
// handleGetXdgOutput(), which keep a raw pointer to the owner or to an Entry as resource user
// data, so that pointer is set to null when its target goes first. Lookups read the regions of the
// last update(), which therefore has to run again after a layout change.
constexpr uint32_t kManagerVersion = 3;

int roundToInt(double value) { return static_cast<int>(std::lround(value)); }

// Squared distance from a point to a box, 0 inside it.
int64_t distanceSquared(const wlr_box& box, int x, int y) {
    // The last pixel is inclusive: a box at 100 with width 50 ends at 149, so 150 gives 1. Working
    // in 64 bits keeps start + length from wrapping near the int limits.
    auto axis = [](int64_t at, int64_t start, int64_t length) -> int64_t {
        const int64_t last = start + length - 1;
        if (at < start) return start - at;
        if (at > last) return at - last;
        return 0;
    };
    const int64_t dx = axis(x, box.x, box.width);
    const int64_t dy = axis(y, box.y, box.height);
    return dx * dx + dy * dy;
}

bool boxesEqual(const wlr_box& a, const wlr_box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

OutputIdentity identityOf(const wlr_output* output) {
    // A string_view must not be built from a null pointer, so an output without a make, model or
    // serial yields empty text.
    auto text = [](const char* value) { return value ? std::string_view(value) : std::string_view(); };
    return {text(output->name), text(output->make), text(output->model), text(output->serial)};
}

} // namespace

// Offsets are scaled from the region's own corner, so the corner maps exactly. With layout x 1280,
// X x 1920 and scale 1.5, layout 1283 becomes 1920 + round(4.5) = 1925.
int XwaylandRegion::toX(int lx) const { return xBox.x + roundToInt((lx - layoutBox.x) * scale); }
int XwaylandRegion::toY(int ly) const { return xBox.y + roundToInt((ly - layoutBox.y) * scale); }
int XwaylandRegion::toLayoutX(int x) const { return layoutBox.x + roundToInt((x - xBox.x) * (1.0 / scale)); }
int XwaylandRegion::toLayoutY(int y) const { return layoutBox.y + roundToInt((y - xBox.y) * (1.0 / scale)); }

// The full output width is answered from the box, because the layout width may have lost a
// fraction: 1366 pixels at scale 1.5 are 910 units, and 910 * 1.5 would give 1365, leaving a
// full-width window one pixel short.
int XwaylandRegion::toXWidth(int width) const {
    return width == layoutBox.width ? xBox.width : roundToInt(width * scale);
}

int XwaylandRegion::toXHeight(int height) const {
    return height == layoutBox.height ? xBox.height : roundToInt(height * scale);
}

int XwaylandRegion::toLayoutWidth(int width) const {
    return width == xBox.width ? layoutBox.width : roundToInt((1.0 / scale) * width);
}

int XwaylandRegion::toLayoutHeight(int height) const {
    return height == xBox.height ? layoutBox.height : roundToInt((1.0 / scale) * height);
}

bool XwaylandRegion::operator==(const XwaylandRegion& other) const {
    return boxesEqual(layoutBox, other.layoutBox) && boxesEqual(xBox, other.xBox) && scale == other.scale;
}

// One bound xdg-output object of an output that is alive.
struct XwaylandOutputs::Entry {
    XwaylandOutputs* owner = nullptr;
    wl_resource* resource = nullptr;
    wlr_output* output = nullptr;
    wlr_box lastSent{};
    Listener outputDestroy;

    // Runs when the output goes before the client's object. The resource lives on without an
    // Entry; forget() deletes this Entry together with its listener, so nothing may follow that
    // call.
    void handleOutputDestroy() {
        wl_resource_set_user_data(resource, nullptr);
        owner->forget(this);
    }
};

namespace {

void handleResourceDestroyRequest(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct zxdg_output_v1_interface kOutputImpl = {.destroy = handleResourceDestroyRequest};

} // namespace

XwaylandOutputs::XwaylandOutputs(wl_display* display, wlr_output_layout* layout, bool nativeResolution)
    : layout_(layout), nativeResolution_(nativeResolution) {
    global_ = wl_global_create(display, &zxdg_output_manager_v1_interface, kManagerVersion, this, onBind);
    update();
}

XwaylandOutputs::~XwaylandOutputs() {
    // The resources belong to their clients and can outlive this object. Clearing the user data
    // first lets a later onResourceDestroy() find null instead of a freed Entry.
    for (const auto& entry : entries_) wl_resource_set_user_data(entry->resource, nullptr);
    entries_.clear();
    // Managers already bound stay inert.
    for (wl_resource* manager : managers_) wl_resource_set_user_data(manager, nullptr);
    managers_.clear();
    if (global_) {
        wl_global_set_user_data(global_, nullptr);
        wl_global_destroy(global_);
    }
    global_ = nullptr;
}

bool XwaylandOutputs::advertise(const wl_client* client, const wl_global* global,
                                const wl_client* xwaylandClient) const {
    // Until Xwayland's client exists, xwaylandClient is null and no client counts as Xwayland, so
    // the private global is hidden from everybody.
    const bool xwayland = xwaylandClient && client == xwaylandClient;
    return global == global_ ? xwayland : !xwayland;
}

void XwaylandOutputs::onBind(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &zxdg_output_manager_v1_interface, std::min(version, kManagerVersion), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    static const struct zxdg_output_manager_v1_interface impl = {
        .destroy = handleResourceDestroyRequest,
        .get_xdg_output = handleGetXdgOutput,
    };
    auto* self = static_cast<XwaylandOutputs*>(data);
    wl_resource_set_implementation(resource, &impl, self, onManagerDestroy);
    if (self) self->managers_.push_back(resource);
}

void XwaylandOutputs::onManagerDestroy(wl_resource* resource) {
    if (auto* self = static_cast<XwaylandOutputs*>(wl_resource_get_user_data(resource)))
        std::erase(self->managers_, resource);
}

void XwaylandOutputs::handleGetXdgOutput(wl_client* client, wl_resource* manager, uint32_t id,
                                         wl_resource* outputResource) {
    // The client has already picked the id for the new object, so one is created even when the
    // manager is detached or the output is gone; it then stays inert and sends nothing.
    wl_resource* resource = wl_resource_create(client, &zxdg_output_v1_interface, wl_resource_get_version(manager), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* self = static_cast<XwaylandOutputs*>(wl_resource_get_user_data(manager));
    wlr_output* output = outputResource ? wlr_output_from_resource(outputResource) : nullptr;
    if (!self || !output) {
        wl_resource_set_implementation(resource, &kOutputImpl, nullptr, nullptr);
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->owner = self;
    entry->resource = resource;
    entry->output = output;
    entry->outputDestroy.connect<&Entry::handleOutputDestroy>(&output->events.destroy, entry.get());
    wl_resource_set_implementation(resource, &kOutputImpl, entry.get(), onResourceDestroy);
    Entry& stored = *entry;
    self->entries_.push_back(std::move(entry));
    self->send(stored, true);
}

void XwaylandOutputs::onResourceDestroy(wl_resource* resource) {
    auto* entry = static_cast<Entry*>(wl_resource_get_user_data(resource));
    // Null when the output or the owner went first and the Entry is already deleted.
    if (entry) entry->owner->forget(entry);
}

void XwaylandOutputs::forget(Entry* entry) {
    std::erase_if(entries_, [entry](const std::unique_ptr<Entry>& held) { return held.get() == entry; });
}

// Sends position and size when they differ from what the object last got; initial forces this and
// adds name and description, which the protocol has from version 2. An output without a region
// gets nothing.
void XwaylandOutputs::send(Entry& entry, bool initial) {
    const wlr_box box = xBox(entry.output);
    if (wlr_box_empty(&box)) return;
    const int version = wl_resource_get_version(entry.resource);
    if (!initial && boxesEqual(box, entry.lastSent)) return;
    entry.lastSent = box;
    if (initial && version >= 2) {
        zxdg_output_v1_send_name(entry.resource, entry.output->name);
        if (entry.output->description) zxdg_output_v1_send_description(entry.resource, entry.output->description);
    }
    zxdg_output_v1_send_logical_position(entry.resource, box.x, box.y);
    zxdg_output_v1_send_logical_size(entry.resource, box.width, box.height);
    // From version 3 the protocol ends a batch of changes with wl_output.done in place of
    // xdg_output.done, so the output is asked to send its own.
    if (version < 3)
        zxdg_output_v1_send_done(entry.resource);
    else
        wlr_output_schedule_done(entry.output);
}

bool XwaylandOutputs::update() {
    wlr_box bounds{};
    // A null output asks for the box around the whole layout. Its corner becomes X 0,0, so
    // negative layout positions still give X positions from 0 up.
    wlr_output_layout_get_box(layout_, nullptr, &bounds);

    std::vector<Placed> next;
    double largest = 0.0;
    wlr_output_layout_output* placed;
    wl_list_for_each(placed, &layout_->outputs, link) {
        wlr_box box{};
        wlr_output_layout_get_box(layout_, placed->output, &box);
        if (wlr_box_empty(&box)) continue;
        XwaylandRegion region{box, {0, 0, box.width, box.height}, 1.0};
        if (nativeResolution_) {
            region.scale = placed->output->scale;
            wlr_output_transformed_resolution(placed->output, &region.xBox.width, &region.xBox.height);
        }
        largest = next.empty() ? region.scale : std::max(largest, region.scale);
        next.push_back({placed->output, region});
    }
    for (Placed& entry : next) {
        // Positions use the largest scale of all outputs, sizes their own, hence the second pass.
        // With A 1280 wide at scale 1.5 (1920 pixels) and B to its right at scale 1, B starts at
        // 1280 * 1.5 = 1920; its own scale would put it at 1280, inside A. Gaps can remain, which
        // nearest() bridges.
        entry.region.xBox.x = roundToInt((entry.region.layoutBox.x - bounds.x) * largest);
        entry.region.xBox.y = roundToInt((entry.region.layoutBox.y - bounds.y) * largest);
    }

    bool changed = next.size() != regions_.size();
    for (size_t i = 0; !changed && i < next.size(); ++i)
        changed = next[i].output != regions_[i].output || !(next[i].region == regions_[i].region);
    const XwaylandRegion fallback{{bounds.x, bounds.y, 0, 0}, {}, 1.0};
    if (!changed) changed = !(fallback == default_);

    // Stored before the loop over entries_, because send() reads the boxes back from regions_
    // through xBox().
    regions_ = std::move(next);
    default_ = fallback;
    x11Scale_ = regions_.empty() ? 1.0 : largest;
    for (const auto& entry : entries_) send(*entry, false);
    return changed;
}

XwaylandRegion XwaylandOutputs::nearest(wlr_box XwaylandRegion::* box, int x, int y) const {
    const Placed* found = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const Placed& entry : regions_) {
        const int64_t distance = distanceSquared(entry.region.*box, x, y);
        // Strictly less, so on a tie the region earlier in regions_ wins. A point inside a box has
        // distance 0.
        if (distance < best) {
            best = distance;
            found = &entry;
        }
    }
    return found ? found->region : default_;
}

XwaylandRegion XwaylandOutputs::region(const wlr_output* output, int lx, int ly) const {
    for (const Placed& entry : regions_)
        if (output && entry.output == output) return entry.region;
    return nearest(&XwaylandRegion::layoutBox, lx, ly);
}

XwaylandRegion XwaylandOutputs::regionAtX(int x, int y) const { return nearest(&XwaylandRegion::xBox, x, y); }

wlr_box XwaylandOutputs::xBox(const wlr_output* output) const {
    for (const Placed& entry : regions_)
        if (entry.output == output) return entry.region.xBox;
    return {};
}

std::optional<std::string> XwaylandOutputs::primaryOutput(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    wlr_output_layout_output* placed;
    wl_list_for_each(placed, &layout_->outputs, link) {
        // Walks the layout itself, not regions_, so an output with an empty box can match too. The
        // first match in layout order wins.
        if (outputNameMatch(identityOf(placed->output), name) != 0)
            return std::string(placed->output->name ? placed->output->name : "");
    }
    return std::string();
}

} // namespace halvoren

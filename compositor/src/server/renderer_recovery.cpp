// A GPU reset or a lost driver context: a new renderer and allocator take
// the place of the old ones, and everything that lived in the old context is
// made again, while windows, workspaces and outputs stay.

#include "server/scene.hpp"

extern "C" {
#include <wlr/render/allocator.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "effects/effect_registry.hpp"
#include "output/backend_manager.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "server/shm_dmabuf_allocator.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

void Server::watchRendererLoss() {
    removeListener(rendererLostListener_);
    if (!renderer) return;
    rendererLostListener_.notify = onRendererLost;
    wl_signal_add(&renderer->events.lost, &rendererLostListener_);
}

void Server::onRendererLost(wl_listener* listener, void*) {
    Server* self = wl_container_of(listener, self, rendererLostListener_);
    self->handleRendererLost();
}

void Server::handleRendererLost() {
    if (stopping || rendererRecoveryIdle) return;
    // Never inside the signal's emission: the renderer is still in use there.
    rendererRecoveryIdle = wl_event_loop_add_idle(wl_display_get_event_loop(display), onRendererRecoveryIdle, this);
    if (!rendererRecoveryIdle) {
        kLog.error("could not defer renderer recovery, terminating");
        stop();
    }
}

void Server::onRendererRecoveryIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    self->rendererRecoveryIdle = nullptr;
    if (!self->stopping) self->recreateRenderer();
}

void Server::recreateRenderer() {
    kLog.warn("GPU context lost, recreating renderer");
    wlr_renderer* oldRenderer = renderer;
    wlr_allocator* oldAllocator = allocator;

    wlr_renderer* newRenderer = backendManager ? backendManager->createRenderer() : nullptr;
    if (!newRenderer) {
        kLog.error("could not recreate fx_renderer after GPU reset, terminating");
        stop();
        return;
    }
    wlr_allocator* newAllocator = createAllocator(backend, newRenderer);
    if (!newAllocator) {
        kLog.error("could not recreate allocator after GPU reset, terminating");
        wlr_renderer_destroy(newRenderer);
        stop();
        return;
    }
    if (!backendManager->verifyOpenDevices("after renderer recovery")) {
        wlr_allocator_destroy(newAllocator);
        wlr_renderer_destroy(newRenderer);
        kLog.error("renderer recovery opened an excluded GPU, terminating");
        stop();
        return;
    }

    // A reveal's program belongs to the old renderer.
    for (const auto& output : outputs)
        if (output->workspaceGroup) output->workspaceGroup->cancelReveal();
    renderer = newRenderer;
    allocator = newAllocator;
    watchRendererLoss();
    if (compositor) wlr_compositor_set_renderer(compositor, renderer);
    for (const auto& output : outputs) {
        if (!output->wlrOutput) continue;
        wlr_output_init_render(output->wlrOutput, allocator, renderer);
        output->scheduleFullFrame();
    }
    // Textures go with the old renderer; the scene imports the clients'
    // buffers again with the new one when it next draws them.
    wlr_allocator_destroy(oldAllocator);
    wlr_renderer_destroy(oldRenderer);
    // Effect programs belong to one renderer's context: all are built anew.
    if (effectRegistry) effectRegistry->prepare(renderer);
    if (overview) overview->refreshEffectBindings();
    kLog.info("renderer recreated");
}

} // namespace halvoren

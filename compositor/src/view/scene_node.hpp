#pragma once
// The owner tag kept in the data pointer of scene nodes, so that a node found
// by a hit test can be turned back into the window, layer surface or lock
// surface it belongs to.

#include <cstdint>

struct wlr_scene_node;

namespace halvoren {

enum class SceneNodeKind : uint8_t { View = 0, LayerSurface = 1, LockSurface = 2 };

struct SceneNode {
    static constexpr uint32_t kMagic = 0x554D4253;

    explicit SceneNode(SceneNodeKind kind) : kind(kind) {}

    uint32_t magic = kMagic;
    SceneNodeKind kind;
};

// The tag behind a node's data pointer; null when the pointer is null or
// carries no tag.
SceneNode* sceneNodeTag(void* data);

// The nearest tag on the node or one of its ancestors, nearest first.
SceneNode* nearestSceneNodeTag(wlr_scene_node* node);

} // namespace halvoren

// The theme event: the configured colours as "#RRGGBBAA" texts and the
// corner radius, for bars and scripts that follow the compositor's look.

#include <nlohmann/json.hpp>

#include "config/config_store.hpp"
#include "ipc/ipc_events.hpp"
#include "ui/text_buffer.hpp"

namespace halvoren {

nlohmann::json themeEventData() {
    const Config& cfg = config();
    const auto& c = cfg.colors;
    struct Entry {
        const char* key;
        const Color& colour;
    };
    const Entry flat[] = {
        {"accent_primary", c.accent_primary},
        {"accent_secondary", c.accent_secondary},
        {"backdrop", c.backdrop},
        {"background", c.background},
        {"error", c.error},
        {"insert_hint", c.insert_hint},
        {"shadow", c.shadow},
        {"text_muted", c.text_muted},
        {"text_primary", c.text_primary},
        {"warning", c.warning},
    };
    nlohmann::json data = nlohmann::json::object();
    for (const Entry& entry : flat) data[entry.key] = rgbaHex(entry.colour);
    data["border"] = {{"focused", rgbaHex(c.border.focused)},
                      {"outer", rgbaHex(c.border.outer)},
                      {"unfocused", rgbaHex(c.border.unfocused)}};
    data["overview"] = {{"background_tint", rgbaHex(c.overview.background_tint)},
                        {"badge", rgbaHex(c.overview.badge)},
                        {"workspace_background", rgbaHex(c.overview.workspace_background)}};
    data["corner_radius"] = cfg.appearance.corner_radius;
    return data;
}

} // namespace halvoren

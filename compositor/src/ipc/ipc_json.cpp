// The control channel's JSON on the wire: compact, key-sorted, invalid UTF-8 replaced.

#include "ipc/ipc_json.hpp"

namespace halvoren {

std::string ipcDump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json ipcParse(std::string_view text) {
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
}

} // namespace halvoren

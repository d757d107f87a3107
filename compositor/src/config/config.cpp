// The lookup of an input device rule by name.

#include "config/config.hpp"

namespace halvoren {

const Config::Input::Device* Config::Input::findDevice(std::string_view name) const {
    for (const auto& device : devices)
        if (device.name == name) return &device;
    return nullptr;
}

} // namespace halvoren

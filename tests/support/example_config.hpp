#pragma once
// The example configuration new users are pointed to, with the settings it
// shows commented out ("# key = value", "# [table]") made settings again.

#include <string>

namespace halvoren::test {

std::string uncommentSettings(const std::string& text);

} // namespace halvoren::test

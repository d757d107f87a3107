#pragma once
// The wlroots log of the test program, collected line by line.

#include <string>
#include <vector>

namespace halvoren::test {

// Collects every log line (all levels) from the first call on.
void captureLogs();
// The lines collected since the last call.
std::vector<std::string> takeCapturedLogs();
// Whether a line collected since the last call contains the text (the lines are taken).
bool capturedLog(const std::string& text);

} // namespace halvoren::test

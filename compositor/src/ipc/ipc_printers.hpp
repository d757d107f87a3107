#pragma once
// The client's text forms of command replies. Each takes the reply's "ok"
// value, writes lines to standard output and trusts the value's shape: a
// value it cannot read ends the printing with an exception.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace halvoren {

void printWindows(const nlohmann::json& data);
void printWindowRow(const nlohmann::json& entry);
void printWorkspaces(const nlohmann::json& data);
void printSubmap(const nlohmann::json& data);
void printLayers(const nlohmann::json& data);
void printKeyboardLayouts(const nlohmann::json& data);
void printOutputName(const nlohmann::json& data);
void printOutputs(const nlohmann::json& data);
void printTearing(const nlohmann::json& data);
void printColor(const nlohmann::json& data);
void printEffects(const nlohmann::json& data);

// A list of names joined by ", "; "none" when that gives nothing.
std::string joinNames(const nlohmann::json& names);

} // namespace halvoren

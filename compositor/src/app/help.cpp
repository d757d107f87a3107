// The text of "brivelwc --help", from the control-command table, and of "--version".

#include "app/help.hpp"

#include <format>
#include <string>

#include "app/build_info.hpp"
#include "app/text_format.hpp"
#include "app/text_width.hpp"
#include "ipc/ipc_commands.hpp"
#include "ipc/ipc_events.hpp"

namespace halvoren {
namespace {

constexpr size_t kLeftColumn = 30;

struct HelpSection {
    IpcCommandGroup group;
    std::string_view title;
};

constexpr HelpSection kCommandSections[] = {
    {IpcCommandGroup::Control, "Control the running compositor"},
    {IpcCommandGroup::Inspect, "Inspect the running compositor"},
    {IpcCommandGroup::TestHarness, "Test harness"},
};

void heading(std::string& out, std::string_view title) { out += formatText("\n{}:\n", title); }

void row(std::string& out, std::string_view left, std::string_view description) {
    size_t columns = displayColumns(left);
    out += "  ";
    out += left;
    if (columns < kLeftColumn) out.append(kLeftColumn - columns, ' ');
    out += ' ';
    out += description;
    out += '\n';
}

void commandRows(std::string& out, IpcCommandGroup group) {
    for (const auto& spec : ipcCommands()) {
        if (spec.group != group) continue;
        std::string left(spec.name);
        if (!spec.usage.empty()) {
            left += ' ';
            left += spec.usage;
        }
        row(out, left, spec.description);
    }
}

bool groupUsed(IpcCommandGroup group) {
    for (const auto& spec : ipcCommands())
        if (spec.group == group) return true;
    return false;
}

} // namespace

void printHelp(FILE* out) {
    std::string text = formatText("Halvoren {}: the Brivel compositor\n\n", build_info::version());
    text += "Usage: brivelwc [-s <command>] [-c <config>]   run the compositor\n";
    text += "       brivelwc <command> [args...]            run a command\n";
    heading(text, "Compositor options");
    row(text, "-s <command>", "spawn <command> once the compositor starts");
    row(text, "-c <config>", "use <config> instead of the default config path");
    for (const auto& section : kCommandSections) {
        if (section.group == IpcCommandGroup::TestHarness && !groupUsed(section.group)) continue;
        heading(text, section.title);
        if (section.group == IpcCommandGroup::Control)
            row(text, "msg <action> [args...]", "send an action to the compositor");
        commandRows(text, section.group);
        if (section.group == IpcCommandGroup::Inspect) {
            row(text, "subscribe <event>[,<event>…]", "stream events as JSON lines");
            std::string events;
            for (auto name : kIpcEventNames) {
                if (!events.empty()) events += ", ";
                events += name;
            }
            text += formatText("{:>33}{}\n", "", "events: " + events);
        }
    }
    heading(text, "Configuration, without a running compositor");
    row(text, "config validate [-c <config>]", "check the config file; --json lists diagnostics");
    row(text, "config schema [--json]", "count or describe every config key");
    heading(text, "Other");
    row(text, "help | -h | --help", "show this help");
    row(text, "-v | -V | --version", "print version");
    text += "\nRun `brivelwc msg --help` to list all available actions for `msg` and keybinds.\n";
    fwrite(text.data(), 1, text.size(), out);
}

void printVersion(FILE* out) {
    auto revision = build_info::revision();
    std::string text = !revision.empty() && revision != "unknown"
                           ? formatText("Halvoren {} ({})\n", build_info::version(), revision)
                           : formatText("Halvoren {}\n", build_info::version());
    fwrite(text.data(), 1, text.size(), out);
}

} // namespace halvoren

// The client's command lines of "subscribe", "msg" and the table commands, read into requests.

#include "ipc/ipc_command_line.hpp"

#include <cstdio>
#include <format>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/help.hpp"
#include "app/text_format.hpp"
#include "ipc/ipc_client.hpp"

namespace halvoren {

// Reads the arguments of three command forms and hands them to runIpcSubscribe, runIpcAction or
// runIpcCommand, whose exit status it returns. Parsing starts at index 2 because argv[1] names the
// command. Where a help flag is recognised, the text goes to standard output with status 0; a
// usage mistake prints help to standard error with status 1, before any connection is made.
int runSubscribeCommandLine(int argc, char** argv) {
    std::vector<std::string> events;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (isHelpFlag(arg)) {
            printHelp(stdout);
            return 0;
        }
        // The flag is accepted but changes nothing, as event lines are printed just as they
        // arrive.
        if (isJsonFlag(arg)) continue;
        size_t start = 0;
        // Empty pieces are skipped: "windows,,layers" gives windows, then nothing at 8, then
        // layers from 9 to 15. start becomes 16, past the size, and the loop ends.
        while (start <= arg.size()) {
            size_t comma = arg.find(',', start);
            if (comma == std::string_view::npos) comma = arg.size();
            if (comma > start) events.emplace_back(arg.substr(start, comma - start));
            start = comma + 1;
        }
    }
    if (events.empty()) {
        std::fputs("error: subscribe requires at least one event\n", stderr);
        printHelp(stderr);
        return 1;
    }
    return runIpcSubscribe(events);
}

int runMsgCommandLine(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> words;
    for (int i = 2; i < argc; ++i) {
        // The flag counts only before the first word; after that the same text belongs to the
        // action's arguments.
        if (words.empty() && isJsonFlag(argv[i]))
            json = true;
        else
            words.emplace_back(argv[i]);
    }
    if (words.empty()) {
        printHelp(stderr);
        return 1;
    }
    return runIpcAction(words, json);
}

int runTableCommandLine(const IpcCommandSpec& row, int argc, char** argv) {
    bool json = false;
    std::vector<std::string> args;
    if (row.takesArguments) {
        // Help is recognised only as the sole argument; beside others it is passed on as an
        // ordinary one.
        if (argc == 3 && isHelpFlag(argv[2])) {
            std::string usage = formatText("Usage: brivel {} {}\n\n{}\n", row.name, row.usage, row.description);
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return 0;
        }
        for (int i = 2; i < argc; ++i) {
            if (isJsonFlag(argv[i]))
                json = true;
            else
                args.emplace_back(argv[i]);
        }
        // A JSON flag alone does not count as an argument.
        if (args.empty()) {
            printHelp(stderr);
            return 1;
        }
        return runIpcCommand(row, args, json);
    }
    // Arguments are judged from left to right, so help before an unknown word gives status 0 and
    // the reverse order gives 1.
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (isHelpFlag(arg)) {
            printHelp(stdout);
            return 0;
        }
        if (!isJsonFlag(arg)) {
            printHelp(stderr);
            return 1;
        }
        json = true;
    }
    return runIpcCommand(row, {}, json);
}

} // namespace halvoren

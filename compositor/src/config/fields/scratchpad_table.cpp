// The keys of [[scratchpad]], and the implicit scratchpad when none is declared.

#include <format>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/factories.hpp"
#include "config/fields/rule_list_fields.hpp"
#include "config/fields/rule_tables.hpp"

namespace halvoren {
namespace {

using registry::ReadContext;

// Without declarations the scratchpad manager keeps one by this name.
constexpr std::string_view kImplicitScratchpad = "default";

// Each fault is an error at the value and returns false with the name left unset. The name is
// stored only after the last check.
bool readName(const toml::node& node, const std::string& path, ScratchpadConfig& scratchpad, ReadContext&) {
    const std::string* name = stringValue(node);
    if (!name) {
        errorAt(node.source(), "{} must be a string", path);
        return false;
    }
    if (name->empty()) {
        errorAt(node.source(), "{} must not be empty", path);
        return false;
    }
    // The comparison is exact, so only the lower-case spelling is reserved; "Default" passes.
    if (*name == kImplicitScratchpad) {
        errorAt(node.source(), "{} 'default' is reserved for the implicit scratchpad", path);
        return false;
    }
    scratchpad.name = *name;
    return true;
}

bool acceptScratchpad(Section& section, const toml::node& node, ScratchpadConfig& scratchpad, Config& config,
                      ReadContext&, bool ok) {
    // A failed field drops the entry here, before the name checks, so the code below can rely on a
    // name that was read without fault.
    if (!ok) return false;
    // The section is asked for the key itself, because readName does not run its checks on a key
    // that is absent. The node found also gives the duplicate error its position.
    const toml::node* name = section.peek("name");
    if (!name) {
        errorAt(node.source(), "{} must set name", section.path());
        return false;
    }
    // The list holds only the entries accepted so far, and the current one is appended after this
    // function returns true, so it is never compared with itself. Of two entries with the same
    // name the first is kept and the second is an error.
    for (const auto& earlier : config.scratchpads)
        if (earlier.name == scratchpad.name) {
            errorAt(name->source(), "{}.name duplicates scratchpad name '{}'", section.path(), scratchpad.name);
            return false;
        }
    return true;
}

} // namespace

// The static list lives until the program ends, which registry::rules needs because it holds the
// list by reference.
const registry::Fields<ScratchpadConfig>& scratchpadFields() {
    static const registry::Fields<ScratchpadConfig> fields = [] {
        registry::KeyDescription name;
        name.type = "string";
        return registry::Fields<ScratchpadConfig>{
            registry::checked<ScratchpadConfig>("name", name, readName),
            registry::text("spawn_when_empty", &ScratchpadConfig::spawnWhenEmpty),
            registry::boolean("proportional_size", &ScratchpadConfig::proportionalSize),
        };
    }();
    return fields;
}

// The strict shape makes a value that is no array of tables an error, in line with the errors for
// bad names; acceptScratchpad then gives the verdict on each entry.
registry::Field<Config> scratchpadTable() {
    return registry::rules<Config, ScratchpadConfig>("scratchpad", &Config::scratchpads, scratchpadFields(),
                                                     registry::Shape::Strict, acceptScratchpad);
}

} // namespace halvoren

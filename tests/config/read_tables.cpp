/*
 * Resets the store, passes the parsed text through each configured field into a fresh record, and
 * returns the messages in sorted order.
 */
#include "read_tables.hpp"

namespace halvoren::test {

TableRead::TableRead() = default;
TableRead::~TableRead() = default;

std::vector<std::string> TableRead::read(const std::string& text) {
    detail::resetConfigStoreForTesting();
    toml::table table = parseText(text);
    record = Config{};
    references.clear();
    std::vector<configmerge::EffectDeclaration> none;
    registry::ReadContext context{&record, &references, &none, &none};
    {
        // The inner scope destroys the section before the sort, while the table it reads is still
        // alive.
        Section root(table, "", configStore().diagnostics);
        for (const auto& field : configFields()) field.read(root, record, context);
    }
    configStore().sortDiagnostics();
    return messages(configStore().diagnostics);
}

} // namespace halvoren::test

// The field of a key read by a hand-written pass, with the schema entries it describes.

#include "config/registry.hpp"

namespace halvoren::registry {

ErasedField handReadField(KeyDescription description, std::vector<KeyDescription> extras, ErasedPass read) {
    ErasedField field;
    field.read = [read = std::move(read)](Section& section, void* record, ReadContext& context) {
        read(section, record, context);
        return true;
    };
    field.describe = [description = std::move(description), extras = std::move(extras)](
                         const void*, const std::string& path, std::vector<KeyDescription>& out) {
        out.push_back(description);
        out.back().path = path;
        for (const auto& extra : extras) {
            out.push_back(extra);
            out.back().path = path + extra.path;
        }
    };
    return field;
}

} // namespace halvoren::registry

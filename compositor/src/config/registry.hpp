#pragma once
// The declarative frame of the configuration schema: every key or table the
// program understands is a Field with a reader and a describer, so one list
// drives both reading a file and printing the schema.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <toml++/impl/forward_declarations.hpp>

#include "config/config_enums.hpp"

namespace halvoren {

class Section;
struct Config;
struct EffectReference;

namespace configmerge {
struct EffectDeclaration;
}

namespace registry {

using Json = nlohmann::ordered_json;

// The schema entry of one key.
struct KeyDescription {
    std::string path;
    std::string_view type;
    std::optional<double> min;
    std::optional<double> max;
    std::vector<std::string_view> values;
    std::string_view format;
    Json defaultValue;
};

// The state of one load, handed to every reader.
struct ReadContext {
    Config* config = nullptr;
    std::vector<EffectReference>* references = nullptr;
    const std::vector<configmerge::EffectDeclaration>* presets = nullptr;
    const std::vector<configmerge::EffectDeclaration>* pools = nullptr;
};

// One key or table of the record T.
template <typename T>
struct Field {
    using Reader = std::function<bool(Section&, T&, ReadContext&)>;
    using Describer = std::function<void(const T&, const std::string&, std::vector<KeyDescription>&)>;

    std::string_view key;
    // True when the key is absent or its value was accepted.
    Reader read;
    // Appends the descriptions of the key at the given dotted path.
    Describer describe;
};

template <typename T>
using Fields = std::vector<Field<T>>;

// One name of an enumerated value; an alias is accepted but never listed.
template <typename E>
struct Choice {
    std::string_view name;
    E value;
    bool alias = false;
};

template <typename T>
void describeFields(const Fields<T>& fields, const T& value, const std::string& prefix,
                    std::vector<KeyDescription>& out) {
    for (const auto& field : fields) {
        std::string path = prefix.empty() ? std::string(field.key) : prefix + "." + std::string(field.key);
        field.describe(value, path, out);
    }
}

// A key read by hand. Extras carry paths relative to the key (".files").
template <typename T>
Field<T> handRead(std::string_view key, KeyDescription description, std::vector<KeyDescription> extras,
                  std::type_identity_t<std::function<void(Section&, T&, ReadContext&)>> read) {
    Field<T> field;
    field.key = key;
    field.read = [read = std::move(read)](Section& section, T& target, ReadContext& context) {
        read(section, target, context);
        return true;
    };
    field.describe = [description = std::move(description), extras = std::move(extras)](
                         const T&, const std::string& path, std::vector<KeyDescription>& out) {
        out.push_back(description);
        out.back().path = path;
        for (const auto& extra : extras) {
            out.push_back(extra);
            out.back().path = path + extra.path;
        }
    };
    return field;
}

std::vector<KeyDescription> describeConfig(const Config& config);

} // namespace registry

// The fields of the document root, in reading order.
const registry::Fields<Config>& configFields();

const std::vector<registry::Choice<VrrMode>>& vrrModes();
const std::vector<registry::Choice<HdrMode>>& hdrModes();
const std::vector<registry::Choice<ContentType>>& contentTypes();
const std::vector<registry::Choice<ColumnDisplay>>& columnDisplays();

// ASCII lower-casing; every other byte is copied unchanged.
std::string lowercase(std::string_view text);

} // namespace halvoren

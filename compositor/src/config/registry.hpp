#pragma once
// The declarative frame of the configuration schema: every key or table the
// program understands is a Field with a reader and a describer, so one list
// drives both reading a file and printing the schema.

#include <bit>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// A field's functions over a record of any type, handed the record's
// address. The factories build these once per kind of key, not once per key
// and record type.
using ErasedReader = std::function<bool(Section&, void*, ReadContext&)>;
using ErasedDescriber = std::function<void(const void*, const std::string&, std::vector<KeyDescription>&)>;

struct ErasedField {
    ErasedReader read;
    ErasedDescriber describe;
};

// The byte offset of a data member in its record. GCC and Clang (the
// Itanium C++ ABI) represent a pointer to data member by that offset.
template <typename T, typename M>
std::ptrdiff_t memberOffset(M T::* member) {
    static_assert(sizeof(member) == sizeof(std::ptrdiff_t));
    return std::bit_cast<std::ptrdiff_t>(member);
}

template <typename M>
M& memberAt(void* record, std::ptrdiff_t offset) {
    return *reinterpret_cast<M*>(static_cast<std::byte*>(record) + offset);
}

template <typename M>
const M& memberAt(const void* record, std::ptrdiff_t offset) {
    return *reinterpret_cast<const M*>(static_cast<const std::byte*>(record) + offset);
}

// True when the key is absent or its value was accepted. Holds any
// callable over (Section&, T&, ReadContext&).
template <typename T>
class RecordReader {
public:
    RecordReader() = default;
    explicit RecordReader(ErasedReader erased) : erased_(std::move(erased)) {}
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RecordReader> &&
                 std::is_invocable_r_v<bool, F&, Section&, T&, ReadContext&>)
    RecordReader(F read)
        : erased_([read = std::move(read)](Section& section, void* record, ReadContext& context) {
              return read(section, *static_cast<T*>(record), context);
          }) {}

    bool operator()(Section& section, T& record, ReadContext& context) const {
        return erased_(section, &record, context);
    }
    explicit operator bool() const { return static_cast<bool>(erased_); }
    ErasedReader erased() && { return std::move(erased_); }

private:
    ErasedReader erased_;
};

// Appends the descriptions of the key at the given dotted path. Holds any
// callable over (const T&, const std::string&, std::vector<KeyDescription>&).
template <typename T>
class RecordDescriber {
public:
    RecordDescriber() = default;
    explicit RecordDescriber(ErasedDescriber erased) : erased_(std::move(erased)) {}
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RecordDescriber> &&
                 std::is_invocable_v<F&, const T&, const std::string&, std::vector<KeyDescription>&>)
    RecordDescriber(F describe)
        : erased_([describe = std::move(describe)](const void* record, const std::string& path,
                                                   std::vector<KeyDescription>& out) {
              describe(*static_cast<const T*>(record), path, out);
          }) {}

    void operator()(const T& record, const std::string& path, std::vector<KeyDescription>& out) const {
        erased_(&record, path, out);
    }
    explicit operator bool() const { return static_cast<bool>(erased_); }
    ErasedDescriber erased() && { return std::move(erased_); }

private:
    ErasedDescriber erased_;
};

// One key or table of the record T.
template <typename T>
struct Field {
    using Reader = RecordReader<T>;
    using Describer = RecordDescriber<T>;

    std::string_view key;
    Reader read;
    Describer describe;
};

// The typed field over erased functions.
template <typename T>
Field<T> typedField(std::string_view key, ErasedField erased) {
    Field<T> field;
    field.key = key;
    field.read = RecordReader<T>(std::move(erased.read));
    field.describe = RecordDescriber<T>(std::move(erased.describe));
    return field;
}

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

using ErasedPass = std::function<void(Section&, void*, ReadContext&)>;

ErasedField handReadField(KeyDescription description, std::vector<KeyDescription> extras, ErasedPass read);

// A key read by hand. Extras carry paths relative to the key (".files").
template <typename T>
Field<T> handRead(std::string_view key, KeyDescription description, std::vector<KeyDescription> extras,
                  std::type_identity_t<std::function<void(Section&, T&, ReadContext&)>> read) {
    return typedField<T>(key,
                         handReadField(std::move(description), std::move(extras),
                                       [read = std::move(read)](Section& section, void* record, ReadContext& context) {
                                           read(section, *static_cast<T*>(record), context);
                                       }));
}

std::vector<KeyDescription> describeConfig(const Config& config);

} // namespace registry

// The fields of the document root, in reading order.
const registry::Fields<Config>& configFields();

const std::vector<registry::Choice<VrrMode>>& vrrModes();
const std::vector<registry::Choice<HdrMode>>& hdrModes();
const std::vector<registry::Choice<ContentType>>& contentTypes();

// ASCII lower-casing; every other byte is copied unchanged.
std::string lowercase(std::string_view text);

} // namespace halvoren

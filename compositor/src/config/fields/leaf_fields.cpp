// Fields of single values bound to a record member: flags, texts, numbers, colours and string lists.

#include "config/fields/leaf_fields.hpp"

namespace halvoren::registry::detail {
namespace {

// Bounds left out stay unset, so a flag or text entry carries no range, while integerField() and
// realField() pass both.
KeyDescription entryOf(std::string_view type, std::optional<double> min = {}, std::optional<double> max = {}) {
    KeyDescription entry;
    entry.type = type;
    entry.min = min;
    entry.max = max;
    return entry;
}

// The describer of a key whose default is the member's value.
template <typename M>
ErasedDescriber memberLeaf(KeyDescription entry, std::ptrdiff_t offset) {
    // Only the offset is captured. The member is read when the describer runs, so the default
    // shown is the one in the record passed at that time.
    return leaf(std::move(entry), [offset](const void* record) { return jsonOf(memberAt<M>(record, offset)); });
}

// A key read by one Section reader into the member.
template <typename M>
using MemberRead = Section& (Section::*)(std::string_view, M&);

// Shared by the kinds that need no range. M is given explicitly by the callers, which lets the
// MemberRead<M> parameter select the Section reader for a plain or an optional member.
template <typename M>
ErasedField plainField(std::string_view key, std::ptrdiff_t offset, MemberRead<M> read, std::string_view type) {
    // The lambda keeps the key as a string_view, so its characters must outlive the field; string
    // literals do. The offset must belong to a member of exactly type M, because the record
    // arrives as an untyped pointer.
    return {[key, offset, read](Section& section, void* record, ReadContext&) {
                (section.*read)(key, memberAt<M>(record, offset));
                // The result is true whether or not the reader found a usable value.
                return true;
            },
            memberLeaf<M>(entryOf(type), offset)};
}

} // namespace

ErasedDescriber leaf(KeyDescription entry, std::function<Json(const void*)> get) {
    return [entry = std::move(entry), get = std::move(get)](const void* record, const std::string& path,
                                                            std::vector<KeyDescription>& out) {
        // The template entry is copied on each call, so one describer can serve many records and
        // paths without one call's default or path leaking into the next.
        KeyDescription description = entry;
        description.defaultValue = get(record);
        description.path = path;
        out.push_back(std::move(description));
    };
}

template <typename M>
ErasedField booleanField(std::string_view key, std::ptrdiff_t offset) {
    return plainField<M>(key, offset, &Section::boolean, "bool");
}

template <typename M>
ErasedField textField(std::string_view key, std::ptrdiff_t offset) {
    return plainField<M>(key, offset, &Section::text, "string");
}

// The same two bounds go to the reader and to the description, so the range shown is the range
// handed to Section.
template <typename M>
ErasedField integerField(std::string_view key, int min, int max, std::ptrdiff_t offset) {
    return {[key, min, max, offset](Section& section, void* record, ReadContext&) {
                section.integer(key, min, max, memberAt<M>(record, offset));
                return true;
            },
            memberLeaf<M>(entryOf("int", min, max), offset)};
}

template <typename M>
ErasedField realField(std::string_view key, double min, double max, std::ptrdiff_t offset) {
    return {[key, min, max, offset](Section& section, void* record, ReadContext&) {
                M& member = memberAt<M>(record, offset);
                if constexpr (std::is_same_v<M, float>) {
                    // A float member is read through a local double. The local starts with the
                    // member's value, so if the reader leaves it alone, the cast back restores
                    // exactly the same float.
                    double value = member;
                    section.real(key, min, max, value);
                    member = static_cast<float>(value);
                } else {
                    // Double and optional double members go to the reader directly, which leaves
                    // an unset optional distinguishable from a number.
                    section.real(key, min, max, member);
                }
                return true;
            },
            memberLeaf<M>(entryOf("float", min, max), offset)};
}

template <typename M>
ErasedField colorField(std::string_view key, std::ptrdiff_t offset) {
    return plainField<M>(key, offset, &Section::color, "color");
}

// No template is needed, since string lists exist only as a plain vector.
ErasedField stringsField(std::string_view key, std::ptrdiff_t offset) {
    return plainField<std::vector<std::string>>(key, offset, &Section::strings, "string_array");
}

// The templates are defined only in this source file, so each member type that the header's
// requires clauses admit needs its line here. A type added there alone would compile but fail to
// link.
template ErasedField booleanField<bool>(std::string_view, std::ptrdiff_t);
template ErasedField booleanField<std::optional<bool>>(std::string_view, std::ptrdiff_t);
template ErasedField textField<std::string>(std::string_view, std::ptrdiff_t);
template ErasedField textField<std::optional<std::string>>(std::string_view, std::ptrdiff_t);
template ErasedField integerField<int>(std::string_view, int, int, std::ptrdiff_t);
template ErasedField integerField<std::optional<int>>(std::string_view, int, int, std::ptrdiff_t);
template ErasedField realField<double>(std::string_view, double, double, std::ptrdiff_t);
template ErasedField realField<std::optional<double>>(std::string_view, double, double, std::ptrdiff_t);
template ErasedField realField<float>(std::string_view, double, double, std::ptrdiff_t);
template ErasedField colorField<Color>(std::string_view, std::ptrdiff_t);
template ErasedField colorField<std::optional<Color>>(std::string_view, std::ptrdiff_t);

} // namespace halvoren::registry::detail

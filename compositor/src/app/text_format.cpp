// The one instantiation of std::vformat that every formatted text goes through.

#include "app/text_format.hpp"

namespace halvoren {

std::string vformatText(std::string_view format, std::format_args args) { return std::vformat(format, args); }

} // namespace halvoren

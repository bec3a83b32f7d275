// The sign marks and the strain unit, as Shift-JIS bytes compared byte for byte.
#pragma once

#include <string_view>

namespace quillon {

inline constexpr std::string_view kKeepMark = "\x81\x9B";     // ○ keep the sign
inline constexpr std::string_view kConvertMark = "\x81\x9C";  // ● invert the sign
inline constexpr std::string_view kStrainUnit = "\x83\xCA";   // μ strain-gauge channel

}  // namespace quillon

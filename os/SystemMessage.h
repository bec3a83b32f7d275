// The operating system's own words for an error code, one implementation per platform.
#pragma once

#include <string>
#include <system_error>

namespace quillon {

// The system's text for `code` in the user's language, as UTF-8, without the line break
// Windows ends it with; empty where the system has none. On Windows, a Win32 code
// (std::system_category) is worded by FormatMessageW, in the user's language (Japanese on
// a Japanese system), and an errno value by the C library's wide text: never bytes of the
// ANSI code page taken for UTF-8. Elsewhere, the C library's text (strerror).
std::string SystemMessage(std::error_code code);

}  // namespace quillon

#include "SystemMessage.h"

#include <cstring>
#include <cwchar>
#include <windows.h>

namespace quillon {
namespace {

std::string Utf8(const wchar_t* text, std::size_t size) {
    if (size == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

// The text of a Win32 error code in the user's own language (language 0: the thread's,
// then the user's, then the system's default), as UTF-16.
std::string Win32Text(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (size == 0 || !text) return {};
    std::string message = Utf8(text, size);
    LocalFree(text);
    return message;
}

}  // namespace

std::string SystemMessage(std::error_code code) {
    if (!code) return {};
    std::string message;
    if (code.category() == std::system_category()) {
        message = Win32Text(static_cast<DWORD>(code.value()));
    } else if (code.category() == std::generic_category()) {
        // The C library's wide text of an errno value.
        const wchar_t* text = _wcserror(code.value());
        if (text) message = Utf8(text, std::wcslen(text));
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace quillon

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "Console.h"
#include "Unicode.h"

namespace quillon::cli {

std::vector<std::string> ProgramArguments(int, char*[]) {
    // main()'s arguments are in the ANSI code page, which cannot hold every Japanese
    // name: the command line is read again as UTF-16.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i)
        result.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(arguments[i])));
    LocalFree(arguments);
    return result;
}

bool Write(Stream stream, std::string_view text) {
    std::FILE* file = stream == Stream::Out ? stdout : stderr;
    const HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    const std::optional<std::u16string> wide = Utf8ToUtf16(text);
    if (wide && handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 whatever its code page.
        const auto* data = reinterpret_cast<const wchar_t*>(wide->data());
        std::size_t left = wide->size();
        while (left > 0) {
            DWORD written = 0;
            DWORD ask = left > 16384 ? 16384 : static_cast<DWORD>(left);
            if (ask < left && data[ask - 1] >= 0xD800 && data[ask - 1] <= 0xDBFF) --ask;  // a pair whole
            if (!WriteConsoleW(handle, data, ask, &written, nullptr) || written == 0) return false;
            data += written;
            left -= written;
        }
        return true;
    }
    // Redirected to a file or a pipe: the UTF-8 bytes, with "\n" line ends as on Linux,
    // so that scripts read the same output on both.
    _setmode(_fileno(file), _O_BINARY);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fflush(file) == 0 && written && !std::ferror(file);
}

bool WriteBytes(std::string_view bytes) {
    // Binary mode: the bytes hold their CR LF already, and a console would be handed them
    // as they are too.
    _setmode(_fileno(stdout), _O_BINARY);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

}  // namespace quillon::cli

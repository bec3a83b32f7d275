// Paths as the Windows file API is given them. Only the OS layer's Windows files include
// this header.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace quillon {

// `path` made whole (GetFullPathNameW: from the current folder, "\" between the names,
// "." and ".." resolved) and written in the form that reaches past MAX_PATH (260
// characters) on every Windows, whatever the system's long-path setting: "\\?\C:\..." or
// "\\?\UNC\server\share\...". A device ("\\.\NUL", "CON") and a path already in that form
// are returned as they are.
inline std::wstring ApiPath(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) return given;
    std::wstring full(given.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return given;
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);  // n counts the terminating NUL when the buffer was too short
    }
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device name such as NUL
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    return full;
}

// Whether ApiPath gave a device rather than a file.
inline bool IsDevicePath(const std::wstring& apiPath) { return apiPath.rfind(L"\\\\.\\", 0) == 0; }

}  // namespace quillon

/*
 * Decides in one backward search whether a chosen path gets an ending appended.
 */
#include "SavePath.h"

namespace quillon {

std::filesystem::path CompleteSavePath(const std::filesystem::path& chosen) {
#ifdef _WIN32
    const wchar_t* const marks = L"./\\:";
#else
    const char* const marks = "./";
#endif
    const auto& text = chosen.native();
    const auto at = text.find_last_of(marks);
    // In "a.b/data" the last mark is "/", so ".txt" is added.
    if (at != text.npos && text[at] == '.') return chosen;
    std::filesystem::path completed = chosen;
    completed += ".txt";
    return completed;
}

}  // namespace quillon

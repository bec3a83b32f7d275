/*
 * Both functions first fix where the line ends, then walk from comma to comma, storing a field
 * while there is room and counting it either way; they differ in storing copies or views and in
 * their answer for an empty line.
 */
#include "MyStr.h"

#include <cstring>

namespace quillon {

int SplitFields(std::string_view line, std::vector<std::string>& fields) {
    if (line.empty() || line.front() == '\0') return 0;

    // The line ends at its first "\n" or NUL; find that end once, then cut at the commas
    // before it. memchr keeps this as fast as a plain scan of the bytes.
    const char* const begin = line.data();
    const char* end = begin + line.size();
    if (const void* nl = std::memchr(begin, '\n', line.size())) end = static_cast<const char*>(nl);
    // The search stops at the newline found above, so whichever terminator comes first ends the
    // line.
    if (const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)))
        end = static_cast<const char*>(nul);

    const std::size_t room = fields.size();
    std::size_t count = 0;
    const char* start = begin;
    for (;;) {
        const void* comma = std::memchr(start, ',', static_cast<std::size_t>(end - start));
        const char* stop = comma ? static_cast<const char*>(comma) : end;
        if (count < room) fields[count].assign(start, static_cast<std::size_t>(stop - start));
        ++count;
        // The piece after the last comma is already counted here, even when empty: "a,,b," gives
        // 4.
        if (!comma) break;
        start = stop + 1;
    }
    return static_cast<int>(count);
}

int CutFields(std::string_view line, std::string_view* fields, int room) {
    // An empty line must get past this test to count as one empty field; checking empty() first
    // also keeps front() off an empty view, where it is undefined.
    if (!line.empty() && line.front() == '\0') return 0;
    const char* const begin = line.data();
    const char* end = begin + line.size();
    if (const void* nl = std::memchr(begin, '\n', line.size())) end = static_cast<const char*>(nl);
    if (const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)))
        end = static_cast<const char*>(nul);

    int count = 0;
    const char* start = begin;
    for (;;) {
        const void* comma = std::memchr(start, ',', static_cast<std::size_t>(end - start));
        const char* stop = comma ? static_cast<const char*>(comma) : end;
        if (count < room) fields[count] = std::string_view(start, static_cast<std::size_t>(stop - start));
        ++count;
        if (!comma) break;
        start = stop + 1;
    }
    return count;
}

}  // namespace quillon

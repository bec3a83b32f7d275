// Telling a file that is plainly not Shift-JIS: the readers take every file as Shift-JIS
// bytes, and a file saved as UTF-8 shows garbled names and never matches the strain unit.
#pragma once

#include <string_view>

namespace quillon {

// Tells whether text is plainly UTF-8 rather than Shift-JIS, fed line by line as a reader
// reads it: the first line begins with a UTF-8 byte order mark, or the lines hold bytes
// above 7F that are valid UTF-8 in every line holding them and not valid Shift-JIS in one.
// Plain ASCII is both and is not counted. Every line ends in an ASCII byte, so no
// character stands in two lines and line by line is the same as all bytes at once.
class Utf8Look {
public:
    void Add(std::string_view line);
    bool Plain() const { return bom_ || (nonAscii_ && utf8_ && !shiftJis_); }

private:
    bool first_ = true;
    bool bom_ = false;       // on the first line
    bool nonAscii_ = false;  // a byte above 7F seen
    bool utf8_ = true;       // every line with such bytes is valid UTF-8
    bool shiftJis_ = true;   // and every one is valid Shift-JIS too
};

}  // namespace quillon

// Comma field splitter, in two forms: SplitFields copies a line's fields into the caller's
// table (a preview's data rows); CutFields only views them, for the header and
// configuration readers, which cut the fields straight into their texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Cuts one line into its comma-separated fields. The line ends at its first NUL byte or
// "\n" (or at the end of the view); nothing after that is looked at. Nothing else is
// interpreted: no quoting, no trimming, a CR stays in its field, empty fields are real.
//
// Entries 0 .. min(count, fields.size()) - 1 of the caller's table are overwritten with
// copies of the fields; every entry after them keeps what it held. Returns count, the
// number of fields the line holds (0 for a line whose first byte is NUL or that is empty).
// A count larger than fields.size() tells the caller that the table had no room for the
// fields past its end; those were not copied.
int SplitFields(std::string_view line, std::vector<std::string>& fields);

// The same cut without copies, of a line as the text reader gives it without its "\n":
// fields[0 .. min(count, room) - 1] view the fields of `line`, which must outlive them.
// Returns count, as SplitFields does for the line with its "\n": an empty line holds one
// empty field, a line whose first byte is NUL none.
int CutFields(std::string_view line, std::string_view* fields, int room);

}  // namespace quillon

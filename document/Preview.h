// What a configuration's signs do to a data file's values: each channel's first value and
// range over the first data rows, before and after its sign is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Fit.h"

namespace quillon {

// A preview stops once this much of the data file has been taken, however many rows were
// asked for: the reader takes the file in blocks of at most 64 KiB, so a preview reads at
// most this and one block more.
constexpr std::uintmax_t kMaxPreviewBytes = 16 * 1024 * 1024;
// The most data rows a preview may be asked for.
constexpr long kMaxPreviewRows = 1000000000;

struct ChannelPreview {
    int number = 0;
    bool convert = false;
    std::string name;  // Shift-JIS bytes, as the table has them
    std::string unit;
    // Fields as the data file has them (Shift-JIS bytes); nothing where no row was read or
    // no field was a number. A field that is not a number counts in nonNumeric; the first
    // field is kept whatever it is, trimmed of spaces and tabs when it is a number.
    std::optional<std::string> first, min, max;
    // The same after the sign: a converted channel's numbers negated (zero stays as it is),
    // its minimum and maximum exchanged.
    std::optional<std::string> firstAfter, minAfter, maxAfter;
    long nonNumeric = 0;
};

struct Preview {
    std::vector<ChannelPreview> channels;  // one per channel of the table
    int dataChannels = 0;                  // the data file's channel count
    long rowsRead = 0;
    bool byteLimitReached = false;  // stopped at kMaxPreviewBytes with rows left
    // How the table fits the data file's header, read in the same pass (CheckAgainst's
    // result), so that a stream read once is checked too.
    Fit fit;
};

}  // namespace quillon

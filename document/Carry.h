// What carrying the marks of one table to a new table built from a data file did, channel
// by channel: marks follow their point names, compared byte for byte, wherever the data
// file now puts them.
#pragma once

#include <string>
#include <vector>

namespace quillon {

struct CarriedMark {
    enum class Kind {
        Kept,        // the same name at the same number: its mark carried
        Moved,       // the same name at another number: its mark carried there
        New,         // a name the old table does not have: the new table's own mark
        Duplicated,  // a name found more than once on either side: the new table's own mark
        Gone,        // a name of the old table that the data file does not have
    };
    Kind kind = Kind::Kept;
    int oldNumber = 0;  // the channel in the old table; 0 for New and Duplicated
    int newNumber = 0;  // the channel in the new table; 0 for Gone
    std::string name;   // Shift-JIS bytes, as both sides have it
    std::string oldUnit;
    std::string newUnit;      // empty for Gone
    bool oldConvert = false;  // the old channel's mark; false where there is none
    bool convert = false;     // the new channel's mark; for Gone, the mark that was lost
    int oldCount = 0;         // for Duplicated: how many channels bear the name in the old table
    int newCount = 0;         // and in the data file

    bool UnitChanged() const { return oldNumber && newNumber && oldUnit != newUnit; }
    // Whether the user should look at this channel: its mark was not carried (new,
    // duplicated, gone) or was carried onto a channel whose unit changed.
    bool NeedsLook() const {
        return kind == Kind::New || kind == Kind::Duplicated || kind == Kind::Gone || UnitChanged();
    }
};

struct MarkCarry {
    // The new table's channels in order, then the old table's channels that are gone.
    std::vector<CarriedMark> channels;
    bool strain = false;  // whether the new table's own marks follow the strain rule

    int Count(CarriedMark::Kind kind) const {
        int n = 0;
        for (const CarriedMark& c : channels) n += c.kind == kind;
        return n;
    }
    int NeedingLook() const {
        int n = 0;
        for (const CarriedMark& c : channels) n += c.NeedsLook();
        return n;
    }
};

// Carries the marks: `oldNames` and `oldMarks` are the old table's channels (channel 1
// first), `newNames` and `newUnits` the data file's, `ownMarks` the marks the new table has
// of itself (the strain rule). A name is carried only when it is found exactly once on
// each side; every other channel keeps its own mark and is named in the result.
MarkCarry CarryMarks(const std::vector<std::string>& oldNames, const std::vector<std::string>& oldUnits,
                     const std::vector<bool>& oldMarks, const std::vector<std::string>& newNames,
                     const std::vector<std::string>& newUnits, const std::vector<bool>& ownMarks);

}  // namespace quillon

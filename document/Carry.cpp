/*
 * Pairs the channels of two tables by name and decides which mark each new channel gets. Both
 * sides' names are first indexed with their channel numbers. One pass over the new names then
 * reports each new channel, and a last pass adds the old channels whose name is gone.
 */
#include "Carry.h"

#include <map>
#include <string_view>

namespace quillon {

// Units and marks are indexed by the name's position without a check, so each list must be at
// least as long as its side's names.
MarkCarry CarryMarks(const std::vector<std::string>& oldNames, const std::vector<std::string>& oldUnits,
                     const std::vector<bool>& oldMarks, const std::vector<std::string>& newNames,
                     const std::vector<std::string>& newUnits, const std::vector<bool>& ownMarks) {
    // Each name's channels on each side, by number.
    std::map<std::string_view, std::vector<int>> oldByName, newByName;
    for (std::size_t i = 0; i < oldNames.size(); ++i) oldByName[oldNames[i]].push_back(static_cast<int>(i) + 1);
    for (std::size_t j = 0; j < newNames.size(); ++j) newByName[newNames[j]].push_back(static_cast<int>(j) + 1);
    auto countOf = [](const std::map<std::string_view, std::vector<int>>& byName, const std::string& name) {
        const auto found = byName.find(name);
        return found == byName.end() ? 0 : static_cast<int>(found->second.size());
    };

    MarkCarry carry;
    using Kind = CarriedMark::Kind;
    for (std::size_t j = 0; j < newNames.size(); ++j) {
        CarriedMark c;
        c.newNumber = static_cast<int>(j) + 1;
        c.name = newNames[j];
        c.newUnit = newUnits[j];
        c.convert = ownMarks[j];
        c.oldCount = countOf(oldByName, c.name);
        c.newCount = countOf(newByName, c.name);
        // Tested before duplication: a name borne twice in the new table but absent from the old
        // is New.
        if (c.oldCount == 0) {
            c.kind = Kind::New;
        } else if (c.oldCount > 1 || c.newCount > 1) {
            c.kind = Kind::Duplicated;
        } else {
            // Exactly one on each side, so the front is the match. A changed unit does not stop
            // the mark from being carried.
            c.oldNumber = oldByName[c.name].front();
            const auto i = static_cast<std::size_t>(c.oldNumber - 1);
            c.kind = c.oldNumber == c.newNumber ? Kind::Kept : Kind::Moved;
            c.oldUnit = oldUnits[i];
            c.oldConvert = oldMarks[i];
            c.convert = c.oldConvert;
        }
        carry.channels.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < oldNames.size(); ++i) {
        // A vanished name that two old channels bore gives two Gone entries, each with oldCount 2.
        if (countOf(newByName, oldNames[i]) != 0) continue;
        CarriedMark c;
        c.kind = Kind::Gone;
        c.oldNumber = static_cast<int>(i) + 1;
        c.name = oldNames[i];
        c.oldUnit = oldUnits[i];
        c.oldConvert = c.convert = oldMarks[i];
        c.oldCount = countOf(oldByName, c.name);
        carry.channels.push_back(std::move(c));
    }
    return carry;
}

}  // namespace quillon

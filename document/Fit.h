// How a configuration's channels fit those of a data file: the same count, and channel by
// channel the same point name and unit at the same number.
#pragma once

#include <string>
#include <vector>

namespace quillon {

// A channel's point name and unit, Shift-JIS bytes, and its mark: for a channel of the
// configuration its own, for a channel of a data file the one the configuration gives its
// number (the keep mark past the configuration's last channel).
struct ChannelName {
    std::string name;
    std::string unit;
    bool convert = false;
};

struct FitDifference {
    // SignElsewhere: a moved channel whose mark is not the one the configuration gives the
    // number it is at now, so that its sign would land on another sensor.
    enum class Kind { SignElsewhere, Count, Renamed, UnitChanged, Moved, Missing, Extra };
    Kind kind = Kind::Count;
    int configNumber = 0;  // 0 where the difference is not about a channel of the configuration
    int dataNumber = 0;    // 0 where it is not about a channel of the data file
};

struct Fit {
    std::vector<ChannelName> config;  // channel 1 first
    std::vector<ChannelName> data;
    std::vector<FitDifference> differences;  // none when they fit

    bool Fits() const { return differences.empty(); }
};

// Matches the configuration's channels to the data file's: by number where the name is the
// same; else by name where the name has moved to another number; else, where the number's
// data channel is matched by nothing else, as renamed. A configuration channel left over is
// missing from the data, a data channel left over is extra. Units are compared for each
// match. A moved channel whose mark differs from the data channel's (see ChannelName) comes
// first, then the count, then the configuration's channels in order, then the extra data
// channels.
Fit CompareChannels(std::vector<ChannelName> config, std::vector<ChannelName> data);

}  // namespace quillon

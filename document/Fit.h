// How a configuration's channels fit those of a data file: the same count, and channel by
// channel the same point name and unit at the same number.
#pragma once

#include <string>
#include <vector>

namespace quillon {

// A channel's point name and unit, Shift-JIS bytes.
struct ChannelName {
    std::string name;
    std::string unit;
};

struct FitDifference {
    enum class Kind { Count, Renamed, UnitChanged, Moved, Missing, Extra };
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
// match. The count comes first, then the configuration's channels in order, then the
// extra data channels.
Fit CompareChannels(std::vector<ChannelName> config, std::vector<ChannelName> data);

}  // namespace quillon

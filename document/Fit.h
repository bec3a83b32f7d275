// How a configuration's channels fit those of a data file: the same count, and channel by
// channel the same point name and unit at the same number.
#pragma once

#include <cstddef>
#include <memory>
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

// A configuration's channels, channel 1 first, as a check compares them: made once and
// shared, never copied, by every fit made against them (a check of thousands of data files
// holds one list).
class ChannelList {
public:
    ChannelList() = default;
    explicit ChannelList(std::vector<ChannelName> channels)
        : channels_(std::make_shared<const std::vector<ChannelName>>(std::move(channels))) {}

    std::size_t size() const { return channels_ ? channels_->size() : 0; }
    const ChannelName& operator[](std::size_t i) const { return (*channels_)[i]; }

private:
    std::shared_ptr<const std::vector<ChannelName>> channels_;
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
    ChannelList config;
    std::vector<ChannelName> data;           // channel 1 first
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
Fit CompareChannels(ChannelList config, std::vector<ChannelName> data);

}  // namespace quillon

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

// A data file's channels, channel 1 first: the header's lists of names and units as they
// were read (moved in whole, not copied into a list of channels), and the mark the
// configuration gives each number.
class DataChannels {
public:
    DataChannels() = default;
    DataChannels(std::vector<std::string> names, std::vector<std::string> units)
        : names_(std::move(names)), units_(std::move(units)), marks_(names_.size(), false) {
        units_.resize(names_.size());
    }

    std::size_t size() const { return names_.size(); }
    // Channel i as a channel name of its own, a copy (for wording a difference).
    ChannelName operator[](std::size_t i) const { return {names_[i], units_[i], marks_[i] != 0}; }
    const std::string& Name(std::size_t i) const { return names_[i]; }
    const std::string& Unit(std::size_t i) const { return units_[i]; }
    bool Converted(std::size_t i) const { return marks_[i] != 0; }
    void SetConverted(std::size_t i, bool convert) { marks_[i] = convert; }

private:
    std::vector<std::string> names_, units_;
    std::vector<char> marks_;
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
    DataChannels data;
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
Fit CompareChannels(ChannelList config, DataChannels data);

}  // namespace quillon

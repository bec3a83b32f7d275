/*
 * Pairs two channel lists in three passes, each working on what the earlier ones left unmatched,
 * then turns the pairs into an ordered list of differences. The passes share match and taken, so
 * their order decides the result.
 */
#include "Fit.h"

#include <algorithm>

namespace quillon {

Fit CompareChannels(ChannelList configChannels, DataChannels dataChannels) {
    Fit fit;
    fit.config = std::move(configChannels);
    fit.data = std::move(dataChannels);
    // Refer to fit's members because the parameters are moved from; marks set through fit.data
    // show through data.
    const ChannelList& config = fit.config;
    const DataChannels& data = fit.data;
    const int nc = static_cast<int>(config.size()), nd = static_cast<int>(data.size());
    // The mark each data channel gets is the one the configuration has at its number.
    for (int j = 1; j <= nd; ++j) fit.data.SetConverted(j - 1, j <= nc && config[j - 1].convert);
    // The usual case, every channel's name and unit the same at the same number, needs none
    // of the matching below.
    if (nc == nd) {
        int same = 0;
        while (same < nc && config[same].name == data.Name(same) && config[same].unit == data.Unit(same)) ++same;
        if (same == nc) return fit;
    }
    // Numbers count from 1, leaving 0 to mean unmatched.
    std::vector<int> match(nc + 1, 0);       // configuration number -> data number
    std::vector<bool> taken(nd + 1, false);  // data numbers matched
    // Runs before the search by name, so a repeated name keeps its own number.
    for (int i = 1; i <= std::min(nc, nd); ++i)
        if (config[i - 1].name == data.Name(i - 1)) match[i] = i, taken[i] = true;
    std::vector<bool> moved(nc + 1, false);
    for (int i = 1; i <= nc; ++i) {
        if (match[i]) continue;
        for (int j = 1; j <= nd; ++j) {
            if (!taken[j] && data.Name(j - 1) == config[i - 1].name) {
                match[i] = j, taken[j] = true, moved[i] = true;
                break;
            }
        }
    }
    std::vector<bool> renamed(nc + 1, false);
    // Both sides must be free: with A, B against B, C, B takes data 1, so A is missing and C
    // extra, not renamed.
    for (int i = 1; i <= std::min(nc, nd); ++i)
        if (!match[i] && !taken[i]) match[i] = i, taken[i] = true, renamed[i] = true;

    using Kind = FitDifference::Kind;
    std::vector<FitDifference>& differences = fit.differences;
    // If A (convert) and B (keep) swap places, both are listed here, and again as Moved below.
    for (int i = 1; i <= nc; ++i)
        if (moved[i] && config[i - 1].convert != data.Converted(match[i] - 1))
            differences.push_back({Kind::SignElsewhere, i, match[i]});
    if (nc != nd) differences.push_back({Kind::Count});
    for (int i = 1; i <= nc; ++i) {
        const int j = match[i];
        if (!j) {
            differences.push_back({Kind::Missing, i, 0});
            continue;
        }
        if (moved[i]) differences.push_back({Kind::Moved, i, j});
        if (renamed[i]) differences.push_back({Kind::Renamed, i, j});
        if (config[i - 1].unit != data.Unit(j - 1)) differences.push_back({Kind::UnitChanged, i, j});
    }
    for (int j = 1; j <= nd; ++j)
        if (!taken[j]) differences.push_back({Kind::Extra, 0, j});
    return fit;
}

}  // namespace quillon

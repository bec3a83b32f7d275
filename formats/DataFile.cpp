#include "DataFile.h"

#include "FileError.h"
#include "MyStr.h"
#include "TextFile.h"

namespace quillon {

DataHeader ReadDataHeader(const std::filesystem::path& path) {
    TextReader reader(path);
    std::string lines[3];
    if (!reader.SkipLine() || !reader.ReadLine(lines[0]) || !reader.ReadLine(lines[1]) ||
        !reader.ReadLine(lines[2]))
        throw FileError(FileError::Kind::NotEnoughLines, path.string());

    DataHeader header;
    std::vector<std::string> fields(kMaxChannels);
    header.channelCount = SplitFields(lines[0], fields);
    if (header.channelCount > kMaxChannels)
        throw FileError(FileError::Kind::TooManyChannels, path.string());
    const auto n = static_cast<std::size_t>(header.channelCount);
    header.names.assign(fields.begin(), fields.begin() + n);

    // Each line is split into a fresh table, so a line with fewer fields than line 2 gives
    // empty texts for the rest, never what an earlier line left behind.
    for (auto [line, list] : {std::pair{&lines[1], &header.memos}, std::pair{&lines[2], &header.units}}) {
        std::vector<std::string> row(kMaxChannels);
        SplitFields(*line, row);
        list->assign(row.begin(), row.begin() + n);
    }
    return header;
}

}  // namespace quillon

#include "DataFile.h"

#include "FileError.h"
#include "MyStr.h"
#include "TextEncoding.h"
#include "TextReader.h"

namespace quillon {
namespace {

DataHeader Read(TextReader& reader) {
    // Line 1 is read too, though its text is not used, for what it says of the encoding.
    std::string title, lines[3];
    if (!reader.ReadLine(title) || !reader.ReadLine(lines[0]) || !reader.ReadLine(lines[1]) ||
        !reader.ReadLine(lines[2]))
        throw FileError(FileError::Kind::NotEnoughLines, reader.Path());

    // Each line is split straight into its list, sized for the most channels and then cut
    // to N. A line 3 or 4 with fewer fields than line 2 so gives empty texts for the rest,
    // never what an earlier line left behind.
    DataHeader header;
    header.names.resize(kMaxChannels);
    header.channelCount = SplitFields(lines[0], header.names);
    if (header.channelCount > kMaxChannels)
        throw FileError(FileError::Kind::TooManyChannels, reader.Path(), {},
                        static_cast<std::size_t>(header.channelCount));
    const auto n = static_cast<std::size_t>(header.channelCount);
    header.names.resize(n);
    for (auto [line, list] : {std::pair{&lines[1], &header.memos}, std::pair{&lines[2], &header.units}}) {
        list->resize(kMaxChannels);
        SplitFields(*line, *list);
        list->resize(n);
    }
    Utf8Look look;
    for (const std::string* line : {&title, &lines[0], &lines[1], &lines[2]}) look.Add(*line);
    header.plainlyUtf8 = look.Plain();
    return header;
}

}  // namespace

DataHeader ReadDataHeader(const std::filesystem::path& path) {
    TextReader reader(path, kMaxDataLineBytes);
    return Read(reader);
}

DataHeader ParseDataHeader(std::string_view bytes) {
    TextReader reader(bytes, 0, kMaxDataLineBytes);
    return Read(reader);
}

}  // namespace quillon

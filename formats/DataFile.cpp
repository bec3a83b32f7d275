#include "DataFile.h"

#include <algorithm>

#include "FileError.h"
#include "MyStr.h"
#include "TextEncoding.h"

namespace quillon {
namespace {

DataHeader Read(TextReader& reader, DataHeaderMemos memos = DataHeaderMemos::Kept) {
    // Each line is looked at as the reader hands it over, before the next is read: line 1
    // for what it says of the encoding only, lines 2 to 4 cut into their lists.
    std::string_view line;
    Utf8Look look;
    const auto next = [&] {
        if (!reader.ReadLine(line)) throw FileError(FileError::Kind::NotEnoughLines, reader.Path());
        look.Add(line);
    };
    next();

    // The lists are made straight from views of the fields: N texts each, built once. A
    // line 3 or 4 with fewer fields than line 2 so gives empty texts for the rest.
    DataHeader header;
    std::string_view fields[kMaxChannels + 1];
    next();
    header.channelCount = CutFields(line, fields, kMaxChannels + 1);
    const int n = header.channelCount > kMaxChannels ? 0 : header.channelCount;
    header.names.assign(fields, fields + n);
    for (std::vector<std::string>* list : {&header.memos, &header.units}) {
        next();
        if (list == &header.memos && memos == DataHeaderMemos::Skipped) continue;
        const int count = std::min(CutFields(line, fields, n), n);
        list->reserve(static_cast<std::size_t>(n));
        list->assign(fields, fields + count);
        list->resize(static_cast<std::size_t>(n));
    }
    // Only once line 4 is there: a file that ends early is refused for that first.
    if (header.channelCount > kMaxChannels)
        throw FileError(FileError::Kind::TooManyChannels, reader.Path(), {},
                        static_cast<std::size_t>(header.channelCount));
    header.plainlyUtf8 = look.Plain();
    return header;
}

}  // namespace

DataHeader ReadDataHeader(const TextSource& source, DataHeaderMemos memos) {
    TextReader reader(source, kMaxDataLineBytes);
    return Read(reader, memos);
}

DataReader::DataReader(const TextSource& source) : reader_(source, kMaxDataLineBytes), header_(Read(reader_)) {}

bool DataReader::NextRow(std::vector<std::string>& fields) {
    if (!reader_.ReadLine(line_)) return false;
    for (std::string& field : fields) field.clear();
    SplitFields(line_, fields);
    return true;
}

DataHeader ParseDataHeader(std::string_view bytes) {
    TextReader reader(bytes, 0, kMaxDataLineBytes);
    return Read(reader);
}

}  // namespace quillon

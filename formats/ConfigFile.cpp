#include "ConfigFile.h"

#include <utility>

#include "ChannelMarks.h"
#include "FileError.h"
#include "MyStr.h"
#include "SafeSave.h"
#include "TextReader.h"

namespace quillon {

// 構成ファイル
const char* const kConfigTitle = "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B";

namespace {

// Room for fields in one split line. Fields past it (a memo, name or unit with commas in
// it) are dropped: only fields 0, 2 and 3 are used, and the memo is field 0.
constexpr std::size_t kFieldRoom = 10;

// Texts are written as C strings are: up to their first NUL byte.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

void WriteConfigFile(const std::filesystem::path& path, const std::string& memo,
                     const std::vector<ConfigRow>& rows) {
    std::string text;
    text.reserve(64 + rows.size() * 32);
    text += kConfigTitle;
    text += '\n';
    text += UpToNul(memo);
    text += '\n';
    int number = 0;
    for (const ConfigRow& row : rows) {
        text += row.mark == kKeepMark ? "T," : "C,";
        text += std::to_string(++number);
        text += ',';
        text += UpToNul(row.name);
        text += ',';
        text += UpToNul(row.unit);
        text += '\n';
    }
    SaveTextFile(path, text);
}

namespace {

ConfigFile Read(TextReader& reader) {
    std::string line;
    if (!reader.SkipLine() || !reader.ReadLine(line))
        throw FileError(FileError::Kind::NotEnoughLines, reader.Path());

    ConfigFile file;
    std::vector<std::string> fields(kFieldRoom);
    if (SplitFields(line, fields) > 0) file.memo = fields[0];

    while (reader.ReadLine(line)) {
        if (file.entries.size() == kMaxConfigChannels)
            throw FileError(FileError::Kind::TooManyChannels, reader.Path());
        for (std::string& field : fields) field.clear();
        SplitFields(line, fields);
        file.entries.push_back({!fields[0].empty() && fields[0][0] == 'T', std::move(fields[2]),
                                std::move(fields[3])});
    }
    return file;
}

}  // namespace

ConfigFile ReadConfigFile(const std::filesystem::path& path) {
    TextReader reader(path);
    return Read(reader);
}

ConfigFile ParseConfigFile(std::string_view bytes) {
    TextReader reader(bytes, 0);
    return Read(reader);
}

}  // namespace quillon

#include "ConfigFile.h"

#include <algorithm>
#include <utility>

#include "ChannelMarks.h"
#include "FileError.h"
#include "MyStr.h"
#include "SafeSave.h"
#include "TextEncoding.h"
#include "TextReader.h"

namespace quillon {

// 構成ファイル
const char* const kConfigTitle = "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B";

namespace {

// Room for fields in one split line. Fields past it (a memo, name or unit with commas in
// it) are dropped: only fields 0, 2 and 3 are used, and the memo is field 0.
constexpr std::size_t kFieldRoom = 10;

// The bytes of the shortest channel line Quillon writes.
constexpr std::uintmax_t kShortestChannelLine = 7;

constexpr std::string_view kLineBreakingBytes("\n\r\x1A\0", 4);

// Refuses a text holding a byte that would end or cut its line: LF and CR end it, the
// reader stops at a 1A byte, and a NUL ends a text in the companion tool.
void CheckLine(std::string_view text, LineBreakingText::Field field, int row) {
    const std::size_t at = text.find_first_of(kLineBreakingBytes);
    if (at != std::string_view::npos) throw LineBreakingText(field, row, static_cast<unsigned char>(text[at]));
}

// Whether a line (without its CR LF) is longer than the readers take: they count its CR.
bool TooLong(std::size_t bytes) { return bytes + 1 > kMaxConfigLineBytes; }

}  // namespace

void CheckMemo(std::string_view memo) {
    const std::size_t at = memo.find_first_of(kLineBreakingBytes);
    if (at != std::string_view::npos)
        throw MemoError(MemoError::Reason::ControlCharacter, std::u16string(1, static_cast<char16_t>(memo[at])));
    // No byte of a double-byte Shift-JIS character is a comma, so every 2C byte is one.
    if (memo.find(',') != std::string_view::npos) throw MemoError(MemoError::Reason::Comma, u",");
    if (TooLong(memo.size())) throw MemoError(MemoError::Reason::TooLong, {}, memo.size());
}

void WriteConfigFile(const std::filesystem::path& path, const std::string& memo,
                     const std::vector<ConfigRow>& rows) {
    using Field = LineBreakingText::Field;
    CheckMemo(memo);
    std::string text;
    text.reserve(64 + rows.size() * 32);
    text += kConfigTitle;
    text += '\n';
    text += memo;
    text += '\n';
    int number = 0;
    for (const ConfigRow& row : rows) {
        ++number;
        CheckLine(row.name, Field::Name, number);
        CheckLine(row.unit, Field::Unit, number);
        const std::size_t start = text.size();
        text += row.mark == kKeepMark ? "T," : "C,";
        text += std::to_string(number);
        text += ',';
        text += row.name;
        text += ',';
        text += row.unit;
        if (TooLong(text.size() - start)) throw LineTooLongToSave(number, text.size() - start);
        text += '\n';
    }
    SaveTextFile(path, text);
}

namespace {

ConfigFile Read(TextReader& reader) {
    // The title line is read too, though its text is not used, for what it says of the
    // encoding.
    std::string title, line;
    if (!reader.ReadLine(title) || !reader.ReadLine(line))
        throw FileError(FileError::Kind::NotEnoughLines, reader.Path());
    Utf8Look look;
    look.Add(title);
    look.Add(line);

    ConfigFile file;
    // The channel lines are counted from the size: the shortest real one ("T,1,,\r\n" of a
    // channel without name and unit) has 7 bytes, so the entries are never moved while
    // they are read, and a file of short lines reserves no more than the cap allows.
    file.entries.reserve(static_cast<std::size_t>(
        std::min<std::uintmax_t>(reader.Size() / kShortestChannelLine + 1, kMaxConfigChannels)));
    std::vector<std::string> fields(kFieldRoom);
    if (SplitFields(line, fields) > 0) file.memo = fields[0];

    while (reader.ReadLine(line)) {
        if (file.entries.size() == kMaxConfigChannels)
            throw FileError(FileError::Kind::TooManyChannels, reader.Path());
        look.Add(line);
        for (std::string& field : fields) field.clear();
        SplitFields(line, fields);
        file.entries.push_back({!fields[0].empty() && fields[0][0] == 'T', std::move(fields[2]),
                                std::move(fields[3])});
    }
    file.plainlyUtf8 = look.Plain();
    const std::string_view titleText = std::string_view(title).substr(0, title.find('\n'));
    file.titled = titleText == kConfigTitle;
    return file;
}

}  // namespace

ConfigFile ReadConfigFile(const std::filesystem::path& path) {
    TextReader reader(path, kMaxConfigLineBytes);
    return Read(reader);
}

ConfigFile ParseConfigFile(std::string_view bytes) {
    TextReader reader(bytes, 0, kMaxConfigLineBytes);
    return Read(reader);
}

}  // namespace quillon

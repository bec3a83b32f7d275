#include "ConfigFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The bytes of the shortest channel line Quillon writes.
constexpr std::uintmax_t kShortestChannelLine = 7;
// The room made for the channel lines of a stream: a data file's most channels.
constexpr std::size_t kStreamChannels = 120;

// Where `text` holds its first byte that would end or cut its line: LF and CR end it, the
// reader stops at a 1A byte, and a NUL ends a text in the companion tool. npos where none.
// All four are below 20, so eight bytes at a time are first tested for any byte below 20
// (rare in a name, a unit or a memo); only such a word is looked at byte by byte.
std::size_t FindLineBreakingByte(std::string_view text) {
    const auto breaks = [](char c) { return c == '\n' || c == '\r' || c == '\x1A' || c == '\0'; };
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (((word - 0x20 * kOnes) & ~word & kHighs) == 0) continue;  // no byte below 20
        for (std::size_t k = i; k < i + 8; ++k)
            if (breaks(text[k])) return k;
    }
    for (; i < text.size(); ++i)
        if (breaks(text[i])) return i;
    return std::string_view::npos;
}

// Refuses a name or unit holding a byte that would end or cut its line.
void CheckLine(std::string_view text, LineBreakingText::Field field, int row) {
    const std::size_t at = FindLineBreakingByte(text);
    if (at != std::string_view::npos) throw LineBreakingText(field, row, static_cast<unsigned char>(text[at]));
}

// Whether a line (without its CR LF) is longer than the readers take: they count its CR.
bool TooLong(std::size_t bytes) { return bytes + 1 > kMaxConfigLineBytes; }

}  // namespace

void CheckMemo(std::string_view memo) {
    const std::size_t at = FindLineBreakingByte(memo);
    if (at != std::string_view::npos)
        throw MemoError(MemoError::Reason::ControlCharacter, std::u16string(1, static_cast<char16_t>(memo[at])));
    // No byte of a double-byte Shift-JIS character is a comma, so every 2C byte is one.
    if (memo.find(',') != std::string_view::npos) throw MemoError(MemoError::Reason::Comma, u",");
    if (TooLong(memo.size())) throw MemoError(MemoError::Reason::TooLong, {}, memo.size());
}

void WriteConfigFile(const std::filesystem::path& path, const std::string& memo,
                     const std::vector<ConfigRow>& rows) {
    SaveFileBytes(path, ConfigFileBytes(memo, rows));
}

std::string ConfigFileBytes(const std::string& memo, const std::vector<ConfigRow>& rows) {
    using Field = LineBreakingText::Field;
    CheckMemo(memo);
    // Sized once: a table of long names would otherwise be copied as the text grows.
    std::size_t bytes = 64 + memo.size();
    for (const ConfigRow& row : rows) bytes += 24 + row.name.size() + row.unit.size();
    std::string text;
    text.reserve(bytes);
    text += kConfigTitle;
    text += "\r\n";
    text += memo;
    text += "\r\n";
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
        text += "\r\n";
    }
    // No text holds a LF (each was checked above), so the lines are the file's as they stand.
    return text;
}

namespace {

ConfigFile Read(ConfigReader& reader) {
    ConfigFile file;
    file.memo = reader.Memo();
    file.entries.reserve(reader.MostChannels());
    ConfigLine line;
    while (reader.Next(line)) file.entries.push_back({line.keep, std::string(line.name), std::string(line.unit)});
    file.plainlyUtf8 = reader.PlainlyUtf8();
    file.titled = reader.Titled();
    return file;
}

}  // namespace

ConfigReader::ConfigReader(const TextSource& source) : reader_(source, kMaxConfigLineBytes) { ReadFirstLines(); }

ConfigReader::ConfigReader(std::string_view bytes) : reader_(bytes, 0, kMaxConfigLineBytes) { ReadFirstLines(); }

void ConfigReader::ReadFirstLines() {
    // The title line is read for what it says of the encoding, and whether it is the title.
    std::string_view line;
    if (!reader_.ReadLine(line)) throw FileError(FileError::Kind::NotEnoughLines, reader_.Path());
    look_.Add(line);
    titled_ = line == kConfigTitle;
    if (!reader_.ReadLine(line)) throw FileError(FileError::Kind::NotEnoughLines, reader_.Path());
    look_.Add(line);
    std::string_view memo;
    if (CutFields(line, &memo, 1) > 0) memo_ = memo;
}

std::size_t ConfigReader::MostChannels() const {
    if (reader_.Stream()) return kStreamChannels;
    return static_cast<std::size_t>(
        std::min<std::uintmax_t>(reader_.Size() / kShortestChannelLine + 1, kMaxConfigChannels));
}

bool ConfigReader::Next(ConfigLine& line) {
    std::string_view text;
    if (!reader_.ReadLine(text)) return false;
    if (channels_ == kMaxConfigChannels) throw FileError(FileError::Kind::TooManyChannels, reader_.Path());
    ++channels_;
    look_.Add(text);
    // Only fields 0, 2 and 3 are used; fields past them (a name or unit with commas in
    // it) are dropped.
    std::string_view fields[4];
    CutFields(text, fields, 4);
    line.keep = !fields[0].empty() && fields[0][0] == 'T';
    line.name = fields[2];
    line.unit = fields[3];
    return true;
}

ConfigFile ReadConfigFile(const TextSource& source) {
    ConfigReader reader(source);
    return Read(reader);
}

ConfigFile ParseConfigFile(std::string_view bytes) {
    ConfigReader reader(bytes);
    return Read(reader);
}

}  // namespace quillon

#include "Document.h"

#include <utility>

#include "ConfigFile.h"
#include "DataFile.h"
#include "SavePath.h"
#include "ShiftJisText.h"

namespace quillon {
namespace {

const char kInitialMemo[] = "\x95\x84\x8D\x86\x95\xCF\x8A\xB7";  // 符号変換

}  // namespace

Document::Document() : memo_(kInitialMemo) { table_.WriteHeaderRow(); }

Document::Opening::Opening(Opening&& other) noexcept
    : change_(std::move(other.change_)),
      path_(std::move(other.path_)),
      load_(other.load_),
      utf8_(other.utf8_),
      modified_(other.modified_),
      document_(std::exchange(other.document_, nullptr)) {}

Document::Opening& Document::Opening::operator=(Opening&& other) noexcept {
    if (this == &other) return *this;
    GiveBack();
    change_ = std::move(other.change_);
    path_ = std::move(other.path_);
    load_ = other.load_;
    utf8_ = other.utf8_;
    modified_ = other.modified_;
    document_ = std::exchange(other.document_, nullptr);
    return *this;
}

Document::Opening::~Opening() { GiveBack(); }

void Document::Opening::GiveBack() noexcept {
    if (document_) document_->spare_ = std::move(change_);
    document_ = nullptr;
}

Document::Opening Document::ReadDataFile(const std::filesystem::path& path, bool strain) const {
    DataHeader header = quillon::ReadDataHeader(path);
    Opening opening;
    opening.utf8_ = header.plainlyUtf8;
    opening.change_ = table_.NewTable(std::move(header), strain);
    opening.path_ = path;
    opening.document_ = this;
    return opening;
}

Document::Opening Document::ReadConfigFile(const std::filesystem::path& path) const {
    ConfigReader file(path);
    Opening opening;
    opening.change_ = table_.Load(file, std::move(spare_));
    opening.utf8_ = file.PlainlyUtf8();
    opening.untitled_ = !file.Titled();
    opening.path_ = path;
    opening.load_ = true;
    opening.document_ = this;
    return opening;
}

void Document::Apply(Opening& opening) {
    // The table's swap is the one step that can fail; everything after it only exchanges.
    table_.Swap(opening.change_);
    if (opening.load_) memo_.swap(opening.change_.memo);
    lastRead_.swap(opening.path_);
    std::swap(lastReadUtf8_, opening.utf8_);
    std::swap(lastReadUntitled_, opening.untitled_);
    std::swap(modified_, opening.modified_);
}

void Document::NewFromDataFile(const std::filesystem::path& path, bool strain) {
    Opening opening = ReadDataFile(path, strain);
    Apply(opening);
}

void Document::LoadConfigFile(const std::filesystem::path& path) {
    Opening opening = ReadConfigFile(path);
    Apply(opening);
}

int Document::Toggle(int row) {
    const int converted = table_.Toggle(row);
    if (row >= 1 && row <= table_.ChannelCount()) modified_ = true;
    return converted;
}

void Document::SetMemo(std::string bytes) {
    CheckMemo(bytes);
    if (bytes == memo_) return;
    memo_ = std::move(bytes);
    modified_ = true;
}

void Document::SetMemoText(std::u16string_view text) {
    // Control characters first: they have Shift-JIS codes, but would break the line.
    for (char16_t c : text)
        if (c == u'\0' || c == u'\n' || c == u'\r' || c == 0x1A)
            throw MemoError(MemoError::Reason::ControlCharacter, std::u16string(1, c));
    std::u16string unencodable;
    std::optional<std::string> bytes = Utf16ToShiftJis(text, &unencodable);
    if (!bytes) throw MemoError(MemoError::Reason::NotShiftJis, unencodable);
    SetMemo(std::move(*bytes));
}

void Document::Save(const std::filesystem::path& path) {
    table_.Save(path, memo_);
    modified_ = false;
}

std::filesystem::path Document::SavePathFor(const std::filesystem::path& chosen) { return CompleteSavePath(chosen); }

bool Document::WouldReplaceUnasked(const std::filesystem::path& chosen, const std::filesystem::path& completed) {
    if (completed == chosen) return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(completed, ec));
}

}  // namespace quillon

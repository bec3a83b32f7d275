#include "Document.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "DocumentHooks.h"
#include "FileError.h"
#include "FileStamp.h"
#include "InputSource.h"
#include "SafeSave.h"
#include "SavePath.h"
#include "ShiftJisText.h"
#include "Unicode.h"

namespace quillon {
namespace {

const char kInitialMemo[] = "\x95\x84\x8D\x86\x95\xCF\x8A\xB7";  // 符号変換

// A read that a save running meanwhile spoiled (FileError InUse: the file changed during
// the read) is tried again, a few times, a moment apart; a save takes milliseconds.
constexpr int kReadAttempts = 4;
constexpr auto kReadRetryPause = std::chrono::milliseconds(50);

template <typename Read>
auto Retrying(Read&& read) {
    for (int attempt = 1;; ++attempt) {
        try {
            return read();
        } catch (const FileError& e) {
            if (e.kind() != FileError::Kind::InUse || attempt == kReadAttempts) throw;
        }
        std::this_thread::sleep_for(kReadRetryPause);
    }
}

// The configuration file a document last loaded or saved, as it was then.
struct OnDisk {
    std::filesystem::path path;  // empty when none
    FileStamp stamp;
    ByteDigest digest;  // of its bytes, where the stamp is not settled
};

// Whether `path` is the file `onDisk` names and no longer as it was (see ChangedOnDisk).
bool Changed(const OnDisk& onDisk, const std::filesystem::path& path) {
    if (onDisk.path.empty() || !onDisk.stamp.known) return false;
    const FileStamp now = StampOf(path);
    if (!now.known) return false;  // nothing there (any more): nothing to overwrite
    std::error_code ec1, ec2;
    const bool samePath = path == onDisk.path || std::filesystem::weakly_canonical(path, ec1) ==
                                                     std::filesystem::weakly_canonical(onDisk.path, ec2);
    // (Windows' C library tells no inode: there the path alone says which file it is.)
    const bool sameFile = now.inode != 0 && now.device == onDisk.stamp.device && now.inode == onDisk.stamp.inode;
    if (!samePath && !sameFile) return false;
    if (now != onDisk.stamp) return true;
    // The same stamp tells nothing of a change of the same size within the tick of the file
    // system's clock in which it was taken: the bytes do.
    return !onDisk.stamp.settled && !FileHoldsDigest(path, onDisk.stamp.size, onDisk.digest);
}

// The sign cells of rows 1 .. N.
std::vector<std::string> Marks(const ChannelTable& table) {
    std::vector<std::string> marks;
    marks.reserve(static_cast<std::size_t>(table.ChannelCount()));
    for (int row = 1; row <= table.ChannelCount(); ++row) marks.push_back(table.Cell(ChannelTable::kSign, row));
    return marks;
}

}  // namespace

struct Document::State {
    ChannelTable table;
    std::string memo = kInitialMemo;
    std::filesystem::path lastRead;
    bool lastReadUtf8 = false;
    bool lastReadUntitled = false;
    // The sign cells of rows 1 .. N and the memo as last read or saved, which Modified
    // compares with.
    std::vector<std::string> baselineMarks;
    std::string baselineMemo = kInitialMemo;
    // The configuration file last loaded or saved, as it was then.
    OnDisk onDisk;
    std::string lastReadForeignBackup;  // another user's file at the backup's name, passed over
    // Rows of an opening gone, reused by the next load; not part of what the document holds.
    ChannelTable::Change spare;
};

// An opening's rows and the facts of its file. What it holds when it goes (its own rows,
// or the document's old ones once applied) becomes the document's spare.
struct Document::Opening::State {
    ChannelTable::Change change;
    std::filesystem::path path;
    bool load = false;
    bool utf8 = false;
    bool untitled = false;
    // The marks and memo of the rows it brings, as read, once applied (then, swapped, the
    // document's as they were).
    bool baselineTaken = false;
    std::vector<std::string> baselineMarks;
    std::string baselineMemo;
    FileStamp stamp;                      // the configuration file as it was read
    ByteDigest digest;                    // of its bytes, where the stamp is not settled
    std::string foreignBackup;            // another user's file at its backup's name, passed over
    Document::State* document = nullptr;  // takes the rows back as its spare

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (document) document->spare = std::move(change);
    }
};

void testing_hooks::SetCell(Document& document, int column, int row, std::string text) {
    document.state_->table.SetCell(column, row, std::move(text));
}

Document::Document() : state_(std::make_unique<State>()) { state_->table.WriteHeaderRow(); }
Document::Document(const Document& other) : state_(std::make_unique<State>(*other.state_)) {}
Document::~Document() = default;

int Document::RowCount() const { return state_->table.RowCount(); }
const std::string& Document::Cell(int column, int row) const { return state_->table.Cell(column, row); }
int Document::ChannelCount() const { return state_->table.ChannelCount(); }
int Document::ConvertedCount() const { return state_->table.ConvertedCount(); }
bool Document::IsConverted(int row) const { return state_->table.Cell(kSign, row) == kConvertMark; }
bool Document::IsKept(int row) const { return state_->table.Cell(kSign, row) == kKeepMark; }
const std::string& Document::Memo() const { return state_->memo; }
const std::filesystem::path& Document::LastRead() const { return state_->lastRead; }
bool Document::LastReadLooksUtf8() const { return state_->lastReadUtf8; }
bool Document::LastReadLacksTitle() const { return state_->lastReadUntitled; }
const std::string& Document::LastReadForeignBackup() const { return state_->lastReadForeignBackup; }

Document::Opening::Opening() : state_(std::make_unique<State>()) {}
Document::Opening::Opening(Opening&&) noexcept = default;
Document::Opening& Document::Opening::operator=(Opening&&) noexcept = default;
Document::Opening::~Opening() = default;

int Document::Opening::Channels() const { return state_->change.Channels(); }
const std::string& Document::Opening::Memo() const { return state_->change.memo; }
bool Document::Opening::IsLoad() const { return state_->load; }
bool Document::Opening::LooksUtf8() const { return state_->utf8; }
bool Document::Opening::LacksTitle() const { return state_->untitled; }
const std::filesystem::path& Document::Opening::Path() const { return state_->path; }

Document::Opening Document::ReadDataFile(const Input& input, bool strain) const {
    const std::filesystem::path& path = input.Path();
    // A stream cannot be read twice; it never changes under a read either.
    DataHeader header = input.AllowsStream() ? quillon::ReadDataHeader(SourceOf(input))
                                             : Retrying([&] { return quillon::ReadDataHeader(SourceOf(input)); });
    Opening opening;
    Opening::State& o = *opening.state_;
    o.utf8 = header.plainlyUtf8;
    o.change = state_->table.NewTable(std::move(header), strain);
    o.path = path;
    o.document = state_.get();
    return opening;
}

Document::Opening Document::ReadDataFileCarryingMarks(const Input& input, bool strain, MarkCarry& carry) const {
    const std::filesystem::path& path = input.Path();
    DataHeader header = quillon::ReadDataHeader(SourceOf(input));
    const int n = header.channelCount, old = ChannelCount();
    std::vector<std::string> oldNames, oldUnits;
    std::vector<bool> oldMarks, ownMarks;
    for (int row = 1; row <= old; ++row) {
        oldNames.push_back(Cell(kName, row));
        oldUnits.push_back(Cell(kUnit, row));
        oldMarks.push_back(IsConverted(row));
    }
    for (int i = 0; i < n; ++i) ownMarks.push_back(strain && header.units[i] == kStrainUnit);
    MarkCarry carried = CarryMarks(oldNames, oldUnits, oldMarks,
                                   std::vector<std::string>(header.names.begin(), header.names.begin() + n),
                                   std::vector<std::string>(header.units.begin(), header.units.begin() + n), ownMarks);
    carried.strain = strain;
    Opening opening;
    Opening::State& o = *opening.state_;
    o.utf8 = header.plainlyUtf8;
    o.change = state_->table.NewTable(std::move(header), strain);
    for (const CarriedMark& c : carried.channels)
        if (c.newNumber) o.change.SetMark(c.newNumber, c.convert);
    o.path = path;
    // Changes are told against the table a new table would have built from the file, so the
    // carried marks count as changed where they differ from it: the table they came from
    // is gone once this is applied.
    o.baselineMarks.reserve(ownMarks.size());
    for (const bool convert : ownMarks) o.baselineMarks.emplace_back(convert ? kConvertMark : kKeepMark);
    o.baselineMemo = state_->memo;
    o.baselineTaken = true;
    o.document = state_.get();
    carry = std::move(carried);
    return opening;
}

Document::Opening Document::ReadConfigFile(const Input& input) const {
    const std::filesystem::path& path = input.Path();
    return Retrying([&] {
        ConfigReader file(SourceOf(input));
        Opening opening;
        Opening::State& o = *opening.state_;
        o.change = state_->table.Load(file, std::move(state_->spare));
        o.utf8 = file.PlainlyUtf8();
        o.untitled = !file.Titled();
        o.stamp = file.Stamp();
        o.digest = file.Digest();
        o.foreignBackup = file.ForeignBackup();
        o.path = path;
        o.load = true;
        o.document = state_.get();
        return opening;
    });
}

void Document::Apply(Opening& opening) {
    State& d = *state_;
    Opening::State& o = *opening.state_;
    // The table's swap and, the first time, the copy of what was read that later changes are
    // told by are the steps that can fail; everything after them only exchanges.
    d.table.Swap(o.change);
    if (!o.baselineTaken) {
        try {
            o.baselineMarks = Marks(d.table);
            o.baselineMemo = o.load ? o.change.memo : d.memo;
        } catch (...) {
            d.table.Swap(o.change);
            throw;
        }
        o.baselineTaken = true;
    }
    if (o.load) d.memo.swap(o.change.memo);
    d.lastRead.swap(o.path);
    std::swap(d.lastReadUtf8, o.utf8);
    std::swap(d.lastReadUntitled, o.untitled);
    d.baselineMarks.swap(o.baselineMarks);
    d.baselineMemo.swap(o.baselineMemo);
    // A load ties the document to the file it read; a new table from a data file to none.
    std::swap(d.onDisk.stamp, o.stamp);
    std::swap(d.onDisk.digest, o.digest);
    d.lastReadForeignBackup.swap(o.foreignBackup);
    if (o.load)
        d.onDisk.path = d.lastRead;
    else
        d.onDisk.path.clear();
}

bool Document::MarksModified() const {
    const State& d = *state_;
    if (static_cast<std::size_t>(d.table.ChannelCount()) != d.baselineMarks.size()) return true;
    for (int row = 1; row <= d.table.ChannelCount(); ++row)
        if (d.table.Cell(kSign, row) != d.baselineMarks[static_cast<std::size_t>(row - 1)]) return true;
    return false;
}

bool Document::Modified() const { return state_->memo != state_->baselineMemo || MarksModified(); }

bool Document::ModifiedWithMemo(std::u16string_view typedMemo) const {
    const std::optional<std::string> bytes = Utf16ToShiftJis(typedMemo, nullptr);
    return !bytes || *bytes != state_->baselineMemo || MarksModified();
}

void Document::NewFromDataFile(const Input& input, bool strain) {
    Opening opening = ReadDataFile(input, strain);
    Apply(opening);
}

void Document::LoadConfigFile(const Input& input) {
    Opening opening = ReadConfigFile(input);
    Apply(opening);
}

int Document::Toggle(int row) { return state_->table.Toggle(row); }

int Document::SetMark(int row, bool convert) {
    // A toggle turns the keep mark into the convert mark and anything else into the keep
    // mark, so at most two reach either mark from any cell.
    const std::string_view want = convert ? kConvertMark : kKeepMark;
    for (int i = 0; i < 2 && Cell(kSign, row) != want; ++i) Toggle(row);
    return ConvertedCount();
}

void Document::SetMemo(std::string bytes) {
    CheckMemo(bytes);
    if (bytes == state_->memo) return;
    state_->memo = std::move(bytes);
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

std::string Document::FileBytes() const { return state_->table.FileBytes(state_->memo); }

bool Document::ChangedOnDisk(const std::filesystem::path& path) const { return Changed(state_->onDisk, path); }

struct Document::Saving::State {
    std::filesystem::path path;
    SaveConsent consent;
    OnDisk onDisk;       // the document's file as it was last loaded or saved
    std::string bytes;   // what the file will hold
    std::vector<std::string> marks;  // the table's marks and memo the bytes hold
    std::string memo;
    SaveControl control;
    FileStamp stamp;     // the file as written
    std::size_t names = 0;
};

Document::Saving::Saving() : state_(std::make_unique<State>()) {}
Document::Saving::Saving(Saving&&) noexcept = default;
Document::Saving& Document::Saving::operator=(Saving&&) noexcept = default;
Document::Saving::~Saving() = default;

const std::filesystem::path& Document::Saving::Path() const { return state_->path; }

bool Document::Saving::CallOff() { return state_->control.CallOff(); }

std::size_t Document::Saving::OtherNames() const { return state_->names; }

Document::Saving::Outcome Document::Saving::Write() {
    State& s = *state_;
    if (!s.consent.overwriteChanged && Changed(s.onDisk, s.path)) return Outcome::ChangedSinceRead;
    s.control.otherNamesAllowed = s.consent.rewriteOtherNames;
    try {
        SaveFileBytes(s.path, s.bytes, &s.control);
    } catch (const FileError& e) {
        if (e.kind() == FileError::Kind::OtherNamesInSharedFolder) {
            s.names = e.number();
            return Outcome::OtherNames;
        }
        if (e.kind() == FileError::Kind::CannotWrite && e.code() == std::errc::operation_canceled &&
            s.control.CallOff())
            return Outcome::CalledOff;
        throw;
    }
    // The stamp cannot fail; the save is done either way.
    s.stamp = StampOf(s.path);
    return Outcome::Saved;
}

Document::Saving Document::PrepareSave(const std::filesystem::path& path, SaveConsent consent) const {
    Saving saving;
    Saving::State& s = *saving.state_;
    s.bytes = state_->table.FileBytes(state_->memo);
    s.path = path;
    s.consent = consent;
    s.onDisk = state_->onDisk;
    s.marks = Marks(state_->table);
    s.memo = state_->memo;
    return saving;
}

// (The saving gives the document its path: it holds nothing of use afterwards.)
void Document::Saved(Saving& saving) noexcept {
    Saving::State& s = *saving.state_;
    State& d = *state_;
    d.baselineMarks.swap(s.marks);
    d.baselineMemo.swap(s.memo);
    d.onDisk.path.swap(s.path);
    d.onDisk.stamp = s.stamp;
    // A stamp taken right after the write is never settled: the bytes written tell later
    // whether the file is still as saved.
    d.onDisk.digest = ByteDigest();
    if (!s.stamp.settled) d.onDisk.digest.Add(s.bytes.data(), s.bytes.size());
}

void Document::Save(const std::filesystem::path& path, bool force) {
    Saving saving = PrepareSave(path, {force, force});
    switch (saving.Write()) {
    case Saving::Outcome::Saved: break;
    case Saving::Outcome::ChangedSinceRead: throw FileError(FileError::Kind::ChangedSinceRead, path.u8string());
    case Saving::Outcome::OtherNames:
        throw FileError(FileError::Kind::OtherNamesInSharedFolder, path.u8string(), {}, saving.OtherNames());
    case Saving::Outcome::CalledOff: throw FileError(FileError::Kind::CannotWrite, path.u8string());
    }
    Saved(saving);
}

Leftover Document::FindLeftover(const std::filesystem::path& path) {
    const LeftoverBackup found = FindLeftoverBackup(path);
    Leftover leftover;
    if (!found.found) return leftover;
    if (!found.counts) {
        leftover.foreign = found.shown;
        return leftover;
    }
    leftover.found = true;
    leftover.backup = found.shown;
    leftover.fileExists = found.file.known;
    leftover.fileSize = found.file.size;
    leftover.fileTime = found.fileTime;
    leftover.backupSize = found.copy.size;
    leftover.backupTime = found.copyTime;
    leftover.device_ = found.copy.device;
    leftover.inode_ = found.copy.inode;
    leftover.changed_ = found.copy.changed;
    leftover.modified_ = found.copy.modified;
    return leftover;
}

namespace {

// The copy a user was shown, as the OS layer compares it.
FileStamp SeenCopy(const Leftover& seen, std::uint64_t device, std::uint64_t inode, std::int64_t changed,
                   std::int64_t modified) {
    FileStamp stamp;
    stamp.known = seen.found;
    stamp.device = device;
    stamp.inode = inode;
    stamp.size = seen.backupSize;
    stamp.changed = changed;
    stamp.modified = modified;
    return stamp;
}

}  // namespace

void Document::RestoreLeftover(const std::filesystem::path& path, const Leftover& seen) {
    RestoreLeftoverBackup(path, SeenCopy(seen, seen.device_, seen.inode_, seen.changed_, seen.modified_));
}

void Document::DiscardLeftover(const std::filesystem::path& path, const Leftover& seen) {
    DiscardLeftoverBackup(path, SeenCopy(seen, seen.device_, seen.inode_, seen.changed_, seen.modified_));
}

bool Document::RefusedForLeftover(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const FileError& e) {
        return e.kind() == FileError::Kind::BackupLeftOver;
    } catch (...) {
    }
    return false;
}

namespace {

// How `channels` fit the channels of a data file's header (whose lists it takes).
Fit FitOf(const ChannelList& channels, DataHeader& header) {
    return CompareChannels(channels, DataChannels(std::move(header.names), std::move(header.units)));
}

}  // namespace

Fit Document::CheckAgainst(const Input& dataFile) const { return CheckAgainst(CheckedChannels(), dataFile); }

ChannelList Document::CheckedChannels() const {
    std::vector<ChannelName> channels;
    channels.reserve(static_cast<std::size_t>(ChannelCount()));
    for (int row = 1; row <= ChannelCount(); ++row)
        channels.push_back({Cell(kName, row), Cell(kUnit, row), IsConverted(row)});
    return ChannelList(std::move(channels));
}

Fit Document::CheckAgainst(const ChannelList& channels, const Input& dataFile) {
    // A check has no use for the memos.
    DataHeader header = ReadDataHeader(SourceOf(dataFile), DataHeaderMemos::Skipped);
    return FitOf(channels, header);
}

Fit Document::FitWith(DataHeader& header) const { return FitOf(CheckedChannels(), header); }

std::filesystem::path Document::SavePathFor(const std::filesystem::path& chosen) { return CompleteSavePath(chosen); }

bool Document::WouldReplaceUnasked(const std::filesystem::path& chosen, const std::filesystem::path& completed) {
    if (completed == chosen) return false;
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(completed, ec));
}

Document::FileKind Document::KindOf(const std::filesystem::path& path) {
    // What follows the file name's last ".", so that a file named ".csv" is a data file too.
    // The name's bytes as they are: a name that is not UTF-8 (POSIX allows any byte) has no
    // UTF-16 form.
    const std::string name = path.filename().u8string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return FileKind::Other;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (extension == "csv") return FileKind::DataFile;
    if (extension == "txt") return FileKind::ConfigFile;
    return FileKind::Other;
}

std::filesystem::path Document::PathOfName(std::u16string_view name) {
    if (name.find(u'\uFFFD') != std::u16string_view::npos)
        throw FileError(FileError::Kind::UnrepresentableName, Utf16ToUtf8(name));
    return std::filesystem::path(std::u16string(name));
}

}  // namespace quillon

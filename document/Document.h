// The document both front ends work on: the channel table with its memo, the facts of the
// file last read, and the operations of the program's commands (new table from a data
// file, load, toggle or set a mark, set the memo, save; check and preview against a data
// file). Each operation that changes the document is all or nothing. Cells, names, units
// and the memo are Shift-JIS bytes.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Carry.h"
#include "Fit.h"
#include "Input.h"
#include "Leftover.h"
#include "Preview.h"

namespace quillon {

class Document;
struct DataHeader;
namespace testing_hooks {
void SetCell(Document& document, int column, int row, std::string text);
}  // namespace testing_hooks

class Document {
public:
    // The grid's columns, left to right.
    enum Column { kNumber = 0, kName = 1, kUnit = 2, kSign = 3, kMemo = 4 };
    static constexpr int kColumns = 5;

    // The header row written, no channels, the memo "符号変換".
    Document();
    ~Document();
    // A copy, for a read made aside on another thread (a load builds on the rows the table
    // holds) while the document itself stays with the window.
    Document(const Document& other);
    Document& operator=(const Document&) = delete;

    // The grid's rows, header row 0 included: channel rows are rows 1 .. ChannelCount(),
    // and a load of fewer channels leaves the rows past them in view as they were.
    int RowCount() const;
    // A cell's bytes; a cell never written holds the empty text.
    const std::string& Cell(int column, int row) const;
    int ChannelCount() const;
    int ConvertedCount() const;
    // Whether channel `row`'s sign cell is exactly the convert mark.
    bool IsConverted(int row) const;
    // Whether it is exactly the keep mark: the rows a save writes with T.
    bool IsKept(int row) const;

    // The memo as Shift-JIS bytes: as loaded, or as last set.
    const std::string& Memo() const;

    // Whether the marks or the memo differ from what the last new table, load or save left
    // (a flip and a flip back is no change).
    bool Modified() const;
    // The same, with `typedMemo` (as typed, not yet set) in place of the memo: a memo that
    // has no Shift-JIS form differs.
    bool ModifiedWithMemo(std::u16string_view typedMemo) const;

    // The file last read by a new table or a load ("-" for the standard input); empty
    // before any.
    const std::filesystem::path& LastRead() const;
    // Whether that file looked like UTF-8 rather than Shift-JIS.
    bool LastReadLooksUtf8() const;
    // Whether that file was loaded as a configuration file though its line 1 is not the
    // configuration file's title (a data file chosen by mistake, for one).
    bool LastReadLacksTitle() const;
    // Another user's file found at the name of the backup a save keeps beside that file,
    // which may be planted and was passed over; empty when none. A front end names it in a
    // warning.
    const std::string& LastReadForeignBackup() const;

    // A new table or a load, read and built aside: nothing of the document changes until
    // it is applied. When it goes, its rows (the document's old ones, once applied) are
    // kept by the document as the spare the next load is cut into, so that a load reuses
    // their room instead of allocating every text anew. An opening must not outlive the
    // document that read it; it moves whole.
    class Opening {
    public:
        Opening();
        Opening(Opening&&) noexcept;
        Opening& operator=(Opening&&) noexcept;
        ~Opening();

        int Channels() const;
        // The memo a load brings; a new table keeps the document's memo.
        const std::string& Memo() const;
        bool IsLoad() const;
        bool LooksUtf8() const;
        // A load whose line 1 is not the configuration file's title.
        bool LacksTitle() const;
        const std::filesystem::path& Path() const;

    private:
        friend class Document;
        struct State;
        std::unique_ptr<State> state_;
    };

    // Reads a data file's header and builds the new table from it; with `strain` on, every
    // channel whose unit is exactly "μ" is marked for conversion. Throws FileError.
    Opening ReadDataFile(const Input& input, bool strain) const;
    // Reads a data file's header and builds the new table from it as ReadDataFile does, but
    // with the marks of this document's table carried by point name (see CarryMarks):
    // `carry` is filled with what became of each channel. The memo is kept; once applied,
    // the table counts as changed where its marks differ from those the new table would
    // have of itself, since the table they came from is gone. Throws FileError.
    Opening ReadDataFileCarryingMarks(const Input& input, bool strain, MarkCarry& carry) const;
    // Reads a configuration file and builds its load. Throws FileError.
    Opening ReadConfigFile(const Input& input) const;

    // Puts an opening in whole: table, memo (for a load), the facts of the file read, and
    // no changes left unsaved. The opening then holds what the document held, so applying
    // it once more puts the document back as it was (for a front end whose view could not
    // take the new rows). Throws std::bad_alloc with nothing changed.
    void Apply(Opening& opening);

    // Read and apply in one.
    void NewFromDataFile(const Input& input, bool strain);
    void LoadConfigFile(const Input& input);

    // Flips the keep mark of a row to the convert mark, anything else to the keep mark.
    // Returns the converted count.
    int Toggle(int row);
    // Gives channel `row` the convert mark or the keep mark; a row that has it already is
    // left as it is. Returns the converted count.
    int SetMark(int row, bool convert);

    // Sets the memo's bytes. Throws MemoError, leaving the memo as it was, for a memo that
    // cannot be written as the file's memo line.
    void SetMemo(std::string bytes);
    // Sets the memo from text as typed: encoded as Shift-JIS, then as SetMemo. Throws
    // MemoError (NotShiftJis names the first character Shift-JIS has no code for).
    void SetMemoText(std::u16string_view text);

    // What a save may do that it otherwise refuses, the user having been asked.
    struct SaveConsent {
        // Overwrite the configuration file last loaded or saved though another user or
        // program has changed it since (ChangedOnDisk).
        bool overwriteChanged = false;
        // Rewrite in place a file with more than one name in a folder that other users may
        // write (another name may be a colleague's, for a file of the user's elsewhere).
        bool rewriteOtherNames = false;
    };

    // A save made aside: the file's bytes are taken from the document when it is made, and
    // Write, which may run on another thread while the document goes on, writes them;
    // only Saved then changes the document. It moves whole.
    class Saving {
    public:
        Saving(Saving&&) noexcept;
        Saving& operator=(Saving&&) noexcept;
        ~Saving();

        // Writes the file safely. What it returns but Saved, and what it throws (FileError,
        // whatever the write met), leaves the file as it was.
        enum class Outcome {
            Saved,
            ChangedSinceRead,  // the file was changed since (see SaveConsent): nothing written
            OtherNames,        // a file of OtherNames() names (see SaveConsent): nothing written
            CalledOff,         // called off before the file was touched
        };
        Outcome Write();
        // The names of the file, for OtherNames.
        std::size_t OtherNames() const;
        // From any thread while Write runs (or before): calls the save off unless it has
        // begun to put the new bytes in place. True: the file stays as it was (Write
        // throws, or has thrown); false: Write goes on to its end, and the file is saved.
        bool CallOff();
        const std::filesystem::path& Path() const;

    private:
        friend class Document;
        Saving();
        struct State;
        std::unique_ptr<State> state_;
    };

    // Takes what a save of the table and the memo as a configuration file at `path` writes.
    // Throws LineBreakingText or LineTooLongToSave.
    Saving PrepareSave(const std::filesystem::path& path, SaveConsent consent) const;
    // Takes a save that Write finished into the document: no change it wrote is left
    // unsaved, and the file is the one the next save compares with. Cannot fail.
    void Saved(Saving& saving) noexcept;

    // Prepares, writes and takes a save in one. Throws LineBreakingText, LineTooLongToSave
    // or FileError (ChangedSinceRead and OtherNamesInSharedFolder where Write says so),
    // writing nothing; afterwards no change is left unsaved. With `force`, the save has
    // both of SaveConsent's consents.
    void Save(const std::filesystem::path& path, bool force = false);

    // The bytes Save would write, for a stream (standard output). Throws MemoError,
    // LineBreakingText or LineTooLongToSave as Save does; changes nothing.
    std::string FileBytes() const;

    // Whether `path` is the configuration file last loaded or saved, and the file there is
    // no longer as it was then: its identity, size or change times differ, or, where those
    // match but could not tell a change made within the file system's time granularity
    // of the read or the save, its bytes.
    bool ChangedOnDisk(const std::filesystem::path& path) const;

    // The copy of its old bytes that a save cut short left beside the file `path` names
    // (loads and saves of the file refuse it, FileError BackupLeftOver): its facts and the
    // file's, for the user to decide. Throws FileError where the path cannot be looked at.
    static Leftover FindLeftover(const std::filesystem::path& path);
    // Puts the copy's bytes back as the file, durably and by the rules of a save, then
    // removes the copy. Throws FileError, the copy left where it was: ForeignBackup for a
    // file that is not this program's copy, ChangedSinceRead (naming the copy) when the copy
    // is no longer the one `seen` describes, CannotOpen when it is gone.
    static void RestoreLeftover(const std::filesystem::path& path, const Leftover& seen);
    // Removes the copy and keeps the file as it is; refused as RestoreLeftover is.
    static void DiscardLeftover(const std::filesystem::path& path, const Leftover& seen);
    // Whether `error` is the refusal of a load or a save because of such a copy, which
    // FindLeftover then shows.
    static bool RefusedForLeftover(std::exception_ptr error);

    // How the channels of the table fit those of a data file's header. Throws FileError
    // for the data file.
    Fit CheckAgainst(const Input& dataFile) const;
    // The table's channels as a check compares them, for checking many data files against
    // one list (CheckAgainst below).
    ChannelList CheckedChannels() const;
    // How `channels`, taken from a document by CheckedChannels, fit a data file's header;
    // safe to call on several threads at once. Throws FileError for the data file.
    static Fit CheckAgainst(const ChannelList& channels, const Input& dataFile);
    // Each channel's first value and range over the data file's first `maxRows` data rows
    // (and at most kMaxPreviewBytes of the file), before and after the table's sign. Throws
    // FileError for the data file.
    Preview PreviewOn(const Input& dataFile, long maxRows) const;

    // The path a save writes to when `chosen` is picked: ".txt" appended unless its file
    // name has an extension.
    static std::filesystem::path SavePathFor(const std::filesystem::path& chosen);
    // Whether saving to `completed`, made from `chosen`, would replace a file that nobody
    // was asked about: the name changed, and a file (or a link, even one that names
    // nothing yet) is there.
    static bool WouldReplaceUnasked(const std::filesystem::path& chosen, const std::filesystem::path& completed);

    // The kind of file a name says by its extension, in any case: ".csv" a data file,
    // ".txt" a configuration file.
    enum class FileKind { Other, DataFile, ConfigFile };
    static FileKind KindOf(const std::filesystem::path& path);

    // The path of a file name given as Unicode text (a dialog's, a drop's, the command
    // line's). A name holding U+FFFD may stand for bytes that are not text, and would be
    // looked up as another file's name: throws FileError (UnrepresentableName).
    static std::filesystem::path PathOfName(std::u16string_view name);

private:
    friend void testing_hooks::SetCell(Document&, int, int, std::string);
    struct State;  // what the document holds
    std::unique_ptr<State> state_;
    bool MarksModified() const;
    // How the table fits a data file's header; takes the header's names and units.
    Fit FitWith(DataHeader& header) const;
};

}  // namespace quillon

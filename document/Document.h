// The document both front ends work on: the channel table with its memo, the facts of the
// file last read, and the operations of the program's commands (new table from a data
// file, load, toggle, set the memo, save). Each operation is all or nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ChannelTable.h"

namespace quillon {

class Document {
public:
    // The header row written, no channels, the memo "符号変換".
    Document();

    const ChannelTable& Table() const { return table_; }
    int ChannelCount() const { return table_.ChannelCount(); }
    int ConvertedCount() const { return table_.ConvertedCount(); }

    // The memo as Shift-JIS bytes: as loaded, or as last set.
    const std::string& Memo() const { return memo_; }

    // Whether a mark or the memo changed since the last new table, load or save.
    bool Modified() const { return modified_; }

    // The file last read by a new table or a load; empty before any.
    const std::filesystem::path& LastRead() const { return lastRead_; }
    // Whether that file looked like UTF-8 rather than Shift-JIS.
    bool LastReadLooksUtf8() const { return lastReadUtf8_; }
    // Whether that file was loaded as a configuration file though its line 1 is not the
    // configuration file's title (a data file chosen by mistake, for one).
    bool LastReadLacksTitle() const { return lastReadUntitled_; }

    // A new table or a load, read and built aside: nothing of the document changes until
    // it is applied. When it goes, its rows (the document's old ones, once applied) are
    // kept by the document as the spare the next load is cut into, so that a load reuses
    // their room instead of allocating every text anew. An opening must not outlive the
    // document that read it.
    class Opening {
    public:
        Opening() = default;
        Opening(Opening&& other) noexcept;
        Opening& operator=(Opening&& other) noexcept;
        ~Opening();

        int Channels() const { return change_.Channels(); }
        // The memo a load brings; a new table keeps the document's memo.
        const std::string& Memo() const { return change_.memo; }
        bool IsLoad() const { return load_; }
        bool LooksUtf8() const { return utf8_; }
        const std::filesystem::path& Path() const { return path_; }

    private:
        friend class Document;
        ChannelTable::Change change_;
        std::filesystem::path path_;
        bool load_ = false;
        bool utf8_ = false;
        bool untitled_ = false;
        bool modified_ = false;
        const Document* document_ = nullptr;  // takes the rows back as its spare
        void GiveBack() noexcept;
    };

    // Reads a data file's header and builds the new table from it; with `strain` on, every
    // channel whose unit is exactly "μ" is marked for conversion. Throws FileError.
    Opening ReadDataFile(const std::filesystem::path& path, bool strain) const;
    // Reads a configuration file and builds its load. Throws FileError.
    Opening ReadConfigFile(const std::filesystem::path& path) const;

    // Puts an opening in whole: table, memo (for a load), the facts of the file read, and
    // no changes left unsaved. The opening then holds what the document held, so applying
    // it once more puts the document back as it was (for a front end whose view could not
    // take the new rows). Throws std::bad_alloc with nothing changed.
    void Apply(Opening& opening);

    // Read and apply in one.
    void NewFromDataFile(const std::filesystem::path& path, bool strain);
    void LoadConfigFile(const std::filesystem::path& path);

    // Flips the keep mark of a row to the convert mark, anything else to the keep mark.
    // Returns the converted count.
    int Toggle(int row);

    // Sets the memo's bytes. Throws MemoError, leaving the memo as it was, for a memo that
    // cannot be written as the file's memo line.
    void SetMemo(std::string bytes);
    // Sets the memo from text as typed: encoded as Shift-JIS, then as SetMemo. Throws
    // MemoError (NotShiftJis names the first character Shift-JIS has no code for).
    void SetMemoText(std::u16string_view text);

    // Writes the table and the memo as a configuration file at `path`, safely. Throws
    // LineBreakingText, LineTooLongToSave or FileError, writing nothing; afterwards no
    // change is left unsaved.
    void Save(const std::filesystem::path& path);

    // The path a save writes to when `chosen` is picked: ".txt" appended unless its file
    // name has an extension.
    static std::filesystem::path SavePathFor(const std::filesystem::path& chosen);
    // Whether saving to `completed`, made from `chosen`, would replace a file that nobody
    // was asked about: the name changed, and a file (or a link, even one that names
    // nothing yet) is there.
    static bool WouldReplaceUnasked(const std::filesystem::path& chosen, const std::filesystem::path& completed);

private:
    ChannelTable table_;
    std::string memo_;
    std::filesystem::path lastRead_;
    bool lastReadUtf8_ = false;
    bool lastReadUntitled_ = false;
    bool modified_ = false;
    // Rows of an opening gone, reused by the next load; not part of what the document holds.
    mutable ChannelTable::Change spare_;
};

}  // namespace quillon

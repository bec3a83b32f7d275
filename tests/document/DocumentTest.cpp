#include "Document.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>

#include "ChannelMarks.h"
#include "ConfigFile.h"
#include "DocumentHooks.h"
#include "FileBytes.h"
#include "FileError.h"
#include "FileStamp.h"
#include "HookGuard.h"
#include "TempDir.h"
#include "TextReaderHooks.h"

namespace quillon {
namespace {

using testing::kMu;
using testing::kTitle;
using testing::Numbered;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using T = Document;

const std::string kKeep(kKeepMark), kConvert(kConvertMark);

std::string Channels(int n, const std::string& prefix) { return Numbered(prefix, n) + "\r\n"; }

std::string ConfigLines(int n) {
    std::string text = kTitle + "\r\nmemo\r\n";
    for (int i = 1; i <= n; ++i) text += "C,1,c" + std::to_string(i) + ",u\r\n";
    return text;
}

std::vector<std::string> Column(const Document& t, int column, int from, int to) {
    std::vector<std::string> cells;
    for (int row = from; row <= to; ++row) cells.push_back(t.Cell(column, row));
    return cells;
}

TEST(Document, NewTableNumbersRowsAndMarksStrainChannelsWhenAsked) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "title\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm," + kMu + ",kN\r\n");
    Document d;
    const Document& t = d;
    d.NewFromDataFile(dir / "d.csv", true);
    EXPECT_EQ(d.ChannelCount(), 3);
    EXPECT_EQ(d.ConvertedCount(), 1);
    EXPECT_EQ(t.RowCount(), 4);
    EXPECT_EQ(Column(t, T::kNumber, 1, 3), (std::vector<std::string>{"   1", "   2", "   3"}));
    EXPECT_EQ(Column(t, T::kName, 1, 3), (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(Column(t, T::kUnit, 1, 3), (std::vector<std::string>{"mm", kMu, "kN"}));
    EXPECT_EQ(Column(t, T::kSign, 1, 3), (std::vector<std::string>{kKeep, kConvert, kKeep}));
    EXPECT_EQ(Column(t, T::kMemo, 1, 3), (std::vector<std::string>{"m1", "m2", "m3"}));

    d.NewFromDataFile(dir / "d.csv", false);
    EXPECT_EQ(d.ConvertedCount(), 0);
    EXPECT_EQ(Column(t, T::kSign, 1, 3), (std::vector<std::string>{kKeep, kKeep, kKeep}));

    // Only exactly the two bytes of μ are a strain unit: με, " μ", "μ ", mμ.
    WriteBytes(dir / "d.csv", "t\nA,B,C,D\nm\n" + kMu + "\x83\xC3, " + kMu + "," + kMu + " ,m" + kMu + "\n");
    d.NewFromDataFile(dir / "d.csv", true);
    EXPECT_EQ(t.ConvertedCount(), 0);
}

TEST(Document, RefusedFilesLeaveEverythingAsItWas) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm1,m2\nmm," + kMu + "\n");
    Document d;
    const Document& t = d;
    d.NewFromDataFile(dir / "d.csv", true);
    WriteBytes(dir / "short.csv", "t\nA,B,C\n");
    WriteBytes(dir / "wide.csv", "t\n" + Channels(121, "P") + "m\nu\n");
    WriteBytes(dir / "short.txt", kTitle + "\r\n");
    for (const char* name : {"short.csv", "wide.csv", "missing.csv"})
        EXPECT_THROW(d.NewFromDataFile(dir / name, true), FileError) << name;
    for (const char* name : {"short.txt", "missing.txt"}) EXPECT_THROW(d.LoadConfigFile(dir / name), FileError);
    EXPECT_THROW(d.LoadConfigFile(dir.path()), FileError);
    EXPECT_EQ(t.ChannelCount(), 2);
    EXPECT_EQ(t.RowCount(), 3);
    EXPECT_EQ(Column(t, T::kName, 1, 2), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(t.ConvertedCount(), 1);
}

TEST(Document, LoadKeepsTheMemoColumnAndRowsThatDropOutOfView) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\n" + Channels(10, "P") + Channels(10, "m") + Channels(10, "u"));
    WriteBytes(dir / "four.txt", ConfigLines(4));
    WriteBytes(dir / "twelve.txt", ConfigLines(12));
    Document d;
    const Document& t = d;
    d.NewFromDataFile(dir / "d.csv", true);

    d.LoadConfigFile(dir / "four.txt");
    EXPECT_EQ(d.Memo(), "memo");
    EXPECT_EQ(d.ChannelCount(), 4);
    EXPECT_EQ(d.ConvertedCount(), 4);
    EXPECT_EQ(t.RowCount(), 5);
    EXPECT_EQ(Column(t, T::kMemo, 1, 4), (std::vector<std::string>{"m1", "m2", "m3", "m4"}));
    EXPECT_EQ(Column(t, T::kNumber, 1, 4), (std::vector<std::string>{"   1", "   2", "   3", "   4"}));

    // Rows 5..10 dropped out of view but come back with their earlier texts.
    d.LoadConfigFile(dir / "twelve.txt");
    EXPECT_EQ(t.RowCount(), 13);
    EXPECT_EQ(t.Cell(T::kMemo, 10), "m10");
    EXPECT_EQ(t.Cell(T::kMemo, 11), "");
    EXPECT_EQ(t.Cell(T::kName, 12), "c12");

    // A file without channel lines changes no cell and no row count, and N becomes 0.
    WriteBytes(dir / "none.txt", kTitle + "\r\nnew memo\r\n");
    d.LoadConfigFile(dir / "none.txt");
    EXPECT_EQ(d.Memo(), "new memo");
    EXPECT_EQ(d.ChannelCount(), 0);
    EXPECT_EQ(t.RowCount(), 13);
    EXPECT_EQ(t.Cell(T::kName, 12), "c12");
    d.SetMemo("m");
    d.Save(dir / "out.txt");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\nm\r\n");
}

TEST(Document, ASavedTableLoadsBackTheSame) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,SG1,,\x95\x5C\nm1,m2\nmm," + kMu + ",kN\n");
    Document d;
    const Document& t = d;
    d.NewFromDataFile(dir / "d.csv", true);
    d.Toggle(3);
    d.SetMemo("\x95\x84\x8D\x86");
    d.Save(dir / "out.txt");

    Document back;
    back.LoadConfigFile(dir / "out.txt");
    EXPECT_EQ(back.Memo(), "\x95\x84\x8D\x86");
    EXPECT_EQ(back.ChannelCount(), 4);
    EXPECT_EQ(back.ConvertedCount(), 2);
    for (int column : {T::kNumber, T::kName, T::kUnit, T::kSign})
        EXPECT_EQ(Column(back, column, 1, 4), Column(t, column, 1, 4)) << column;
}

TEST(Document, AnOpeningChangesNothingUntilAppliedAndASecondApplyPutsItBack) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm1,m2\nmm," + kMu + "\n");
    WriteBytes(dir / "c.txt", kTitle + "\r\nloaded\r\nC,1,A,V\r\n");
    Document d;
    d.NewFromDataFile(dir / "d.csv", true);
    d.Toggle(1);
    ASSERT_TRUE(d.Modified());

    Document::Opening opening = d.ReadConfigFile(dir / "c.txt");
    EXPECT_TRUE(opening.IsLoad());
    EXPECT_EQ(opening.Channels(), 1);
    EXPECT_EQ(opening.Memo(), "loaded");
    EXPECT_EQ(d.ChannelCount(), 2);  // nothing applied yet
    EXPECT_EQ(d.Memo(), testing::kMemo);

    d.Apply(opening);
    EXPECT_EQ(d.ChannelCount(), 1);
    EXPECT_EQ(d.Memo(), "loaded");
    EXPECT_EQ(d.LastRead(), dir / "c.txt");
    EXPECT_FALSE(d.Modified());

    d.Apply(opening);  // a front end that could not show the rows puts everything back
    EXPECT_EQ(d.ChannelCount(), 2);
    EXPECT_EQ(d.Cell(Document::kName, 2), "P2");
    EXPECT_EQ(d.ConvertedCount(), 2);
    EXPECT_EQ(d.Memo(), testing::kMemo);
    EXPECT_EQ(d.LastRead(), dir / "d.csv");
    EXPECT_TRUE(d.Modified());
}

// Each load is cut into the rows an earlier opening left behind: nothing of those may show,
// whichever opening they came from and in whatever order openings come and go.
TEST(Document, LoadsCutIntoEarlierRowsShowOnlyTheirOwnTexts) {
    TempDir dir;
    auto config = [](int rows, const std::string& name, const std::string& mark) {
        std::string text = kTitle + "\r\nmemo\r\n";
        for (int k = 1; k <= rows; ++k) text += mark + ",1," + name + std::to_string(k) + "," + name + "\r\n";
        return text;
    };
    WriteBytes(dir / "a.txt", config(12, std::string(100, 'a'), "T"));
    WriteBytes(dir / "b.txt", config(4, "b", "C"));
    WriteBytes(dir / "c.txt", config(6, "c", "T"));
    Document d;
    const Document& t = d;
    d.LoadConfigFile(dir / "a.txt");
    d.LoadConfigFile(dir / "b.txt");
    d.LoadConfigFile(dir / "a.txt");
    d.LoadConfigFile(dir / "c.txt");
    EXPECT_EQ(Column(t, T::kName, 1, 6), (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6"}));
    EXPECT_EQ(Column(t, T::kUnit, 1, 6), std::vector<std::string>(6, "c"));
    EXPECT_EQ(t.ConvertedCount(), 0);

    Document::Opening opening = d.ReadConfigFile(dir / "b.txt");
    opening = d.ReadConfigFile(dir / "a.txt");  // the first opening's rows go back first
    Document::Opening other = d.ReadConfigFile(dir / "b.txt");
    d.Apply(opening);
    EXPECT_EQ(d.ChannelCount(), 12);
    EXPECT_EQ(t.Cell(T::kName, 12), std::string(100, 'a') + "12");
    d.Apply(other);
    EXPECT_EQ(Column(t, T::kName, 1, 4), (std::vector<std::string>{"b1", "b2", "b3", "b4"}));
    EXPECT_EQ(t.ConvertedCount(), 4);
    d.Apply(other);  // and back
    EXPECT_EQ(t.Cell(T::kName, 12), std::string(100, 'a') + "12");
}

TEST(Document, ChangesAreTrackedUntilTheNextSaveNewTableOrLoad) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm1,m2\nmm,mm\n");
    Document d;
    EXPECT_FALSE(d.Modified());
    d.Toggle(5);  // a row past N is never saved: no change
    EXPECT_FALSE(d.Modified());
    d.NewFromDataFile(dir / "d.csv", true);
    d.SetMemo(testing::kMemo);  // the same bytes: no change
    EXPECT_FALSE(d.Modified());
    d.SetMemoText(u"別のメモ");
    EXPECT_TRUE(d.Modified());
    d.Save(dir / "out.txt");
    EXPECT_FALSE(d.Modified());
    EXPECT_EQ(ReadBytes(dir / "out.txt"),
              kTitle + "\r\n\x95\xCA\x82\xCC\x83\x81\x83\x82\r\nT,1,P1,mm\r\nT,2,P2,mm\r\n");
    d.Toggle(2);
    EXPECT_TRUE(d.Modified());
    d.NewFromDataFile(dir / "d.csv", true);
    EXPECT_FALSE(d.Modified());
}

// Modified means different from the file last read or saved, not touched since.
TEST(Document, OnlyWhatDiffersFromTheLastReadOrSaveIsModified) {
    TempDir dir;
    WriteBytes(dir / "c.txt", kTitle + "\r\nloaded\r\nT,1,a,u\r\nC,2,b,u\r\nT,3,c,u\r\n");
    const std::string other = "\x95\xCA";  // 別
    const struct {
        const char* what;
        std::function<void(Document&)> change;
        bool modified;
    } cases[] = {
        {"nothing", [](Document&) {}, false},
        {"a flip", [](Document& d) { d.Toggle(1); }, true},
        {"a flip and a flip back", [](Document& d) { d.Toggle(2), d.Toggle(2); }, false},
        {"two flips, one back", [](Document& d) { d.Toggle(1), d.Toggle(3), d.Toggle(1); }, true},
        {"a flip of every row and back", [](Document& d) { for (int r : {1, 2, 3, 1, 2, 3}) d.Toggle(r); }, false},
        {"another memo", [&](Document& d) { d.SetMemo(other); }, true},
        {"another memo and the old one back", [&](Document& d) { d.SetMemo(other), d.SetMemo("loaded"); }, false},
        {"a flip after a save", [&](Document& d) { d.Toggle(1), d.Save(dir / "s.txt"), d.Toggle(2); }, true},
        {"a flip saved, then flipped back", [&](Document& d) { d.Toggle(1), d.Save(dir / "s.txt"), d.Toggle(1); },
         true},
        {"a flip saved, then flipped twice", [&](Document& d) { d.Toggle(1), d.Save(dir / "s.txt"), d.Toggle(1), d.Toggle(1); },
         false},
        {"a memo saved, then the loaded one back", [&](Document& d) { d.SetMemo(other), d.Save(dir / "s.txt"), d.SetMemo("loaded"); },
         true},
        {"a flip, then the file loaded again", [&](Document& d) { d.Toggle(1), d.LoadConfigFile(dir / "c.txt"); }, false},
    };
    for (const auto& c : cases) {
        Document d;
        d.LoadConfigFile(dir / "c.txt");
        c.change(d);
        EXPECT_EQ(d.Modified(), c.modified) << c.what;
    }
}

// A memo as typed, not yet set, is compared with the memo last read or saved, beside the
// marks.
TEST(Document, ATypedMemoIsComparedWithTheMemoLastReadOrSaved) {
    TempDir dir;
    WriteBytes(dir / "c.txt", kTitle + "\r\n\x83\x81\x83\x82\r\nT,1,a,u\r\n");  // メモ
    Document d;
    d.LoadConfigFile(dir / "c.txt");
    EXPECT_FALSE(d.ModifiedWithMemo(u"メモ"));
    EXPECT_TRUE(d.ModifiedWithMemo(u"メモx"));
    EXPECT_TRUE(d.ModifiedWithMemo(u"한"));  // no Shift-JIS form: differs from any file
    d.SetMemoText(u"別");                     // set, as a cancelled save dialog leaves it
    EXPECT_TRUE(d.Modified());
    EXPECT_FALSE(d.ModifiedWithMemo(u"メモ"));  // typed back to the file's memo
    d.Toggle(1);
    EXPECT_TRUE(d.ModifiedWithMemo(u"メモ"));
}

TEST(Document, AnotherUsersFileAtTheBackupsNameIsPassedOverAndNamed) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX owners";
#else
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file (CI runs tests as root)";
    TempDir dir;
    WriteBytes(dir / "shared.txt", ConfigLines(2));
    const auto planted = dir / ".shared.txt.quillon-backup";
    WriteBytes(planted, ConfigLines(5));
    ASSERT_EQ(chown(planted.c_str(), 40001, 40001), 0);
    Document d;
    d.LoadConfigFile(dir / "shared.txt");
    EXPECT_EQ(d.ChannelCount(), 2);
    EXPECT_EQ(d.LastReadForeignBackup(), planted.string());
    std::filesystem::remove(planted);
    d.LoadConfigFile(dir / "shared.txt");
    EXPECT_EQ(d.LastReadForeignBackup(), "");
#endif
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

// The copy of a file's old bytes that a save cut short left beside it stops every load and
// save of the file (a save of a file that is gone too, which loads would then refuse) until
// the user puts it back or keeps the file as it is; either way the copy goes and nothing
// else is left behind.
TEST(Document, ALeftoverCopyStopsLoadsAndSavesUntilPutBackOrDropped) {
    namespace fs = std::filesystem;
    const std::string now = ConfigLines(5), old = ConfigLines(2);
    const struct {
        const char* name;
        bool restore;
        bool secondName;  // the file has another name: put back in place
        bool fileGone;
    } cases[] = {
        {"put back through a temporary", true, false, false},     {"put back in place", true, true, false},
        {"put back where the file is gone", true, false, true},   {"the file kept", false, false, false},
        {"the file kept, with another name", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "c.txt", copy = dir / ".c.txt.quillon-backup", other = dir / "other.txt";
        if (!c.fileGone) WriteBytes(file, now);
        if (c.secondName) fs::create_hard_link(file, other);
        WriteBytes(copy, old);
        const std::vector<std::string> names = NamesIn(dir.path());
        Document d;
        for (const bool save : {false, true}) {
            if (!save && c.fileGone) continue;
            try {
                save ? d.Save(file) : d.LoadConfigFile(file);
                ADD_FAILURE() << (save ? "saved" : "loaded") << " beside the copy";
            } catch (...) {
                EXPECT_TRUE(Document::RefusedForLeftover(std::current_exception()));
            }
        }
        EXPECT_EQ(NamesIn(dir.path()), names);

        const Leftover seen = Document::FindLeftover(file);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.foreign, "");
        EXPECT_TRUE(fs::equivalent(fs::u8path(seen.backup), copy)) << seen.backup;
        EXPECT_EQ(seen.fileExists, !c.fileGone);
        EXPECT_EQ(seen.fileSize, c.fileGone ? 0u : now.size());
        EXPECT_EQ(seen.backupSize, old.size());
        EXPECT_LT(std::abs(seen.backupTime - static_cast<std::int64_t>(std::time(nullptr))), 120);
        if (!c.fileGone) {
            EXPECT_LT(std::abs(seen.fileTime - static_cast<std::int64_t>(std::time(nullptr))), 120);
        }

        if (c.restore)
            Document::RestoreLeftover(file, seen);
        else
            Document::DiscardLeftover(file, seen);
        EXPECT_EQ(ReadBytes(file), c.restore ? old : now);
#ifndef _WIN32
        // Put back in place, the file's other names hold the old bytes too. (A save on Windows
        // replaces the name alone, and so does putting the copy back there.)
        if (c.secondName) {
            EXPECT_EQ(ReadBytes(other), c.restore ? old : now);
        }
#endif
        std::vector<std::string> left = names;
        left.erase(std::find(left.begin(), left.end(), ".c.txt.quillon-backup"));
        if (c.fileGone) left.push_back("c.txt");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(NamesIn(dir.path()), left);
        EXPECT_FALSE(Document::FindLeftover(file).found);
        d.LoadConfigFile(file);
        EXPECT_EQ(d.ChannelCount(), c.restore ? 2 : 5);
        d.Save(file);
    }
}

// The user decides about the copy shown: a copy changed since, or gone, is refused with
// everything left as it was, and a file at the copy's name that is not the program's copy is
// neither shown as one nor acted on.
TEST(Document, OnlyTheLeftoverCopyShownIsActedOn) {
    namespace fs = std::filesystem;
    TempDir dir;
    const fs::path file = dir / "c.txt", copy = dir / ".c.txt.quillon-backup";
    WriteBytes(file, ConfigLines(5));
    WriteBytes(copy, ConfigLines(2));
    const Leftover seen = Document::FindLeftover(file);
    ASSERT_TRUE(seen.found);
    WriteBytes(copy, ConfigLines(3));  // another save cut short meanwhile
    for (const bool restore : {true, false}) {
        try {
            restore ? Document::RestoreLeftover(file, seen) : Document::DiscardLeftover(file, seen);
            ADD_FAILURE() << "acted on a copy not shown";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::ChangedSinceRead);
            EXPECT_TRUE(fs::equivalent(fs::u8path(e.path()), copy));
        }
        EXPECT_EQ(ReadBytes(file), ConfigLines(5));
        EXPECT_EQ(ReadBytes(copy), ConfigLines(3));
    }
    fs::remove(copy);
    EXPECT_FALSE(Document::FindLeftover(file).found);
    EXPECT_THROW(Document::RestoreLeftover(file, seen), FileError);
    EXPECT_EQ(ReadBytes(file), ConfigLines(5));
#ifndef _WIN32
    if (geteuid() != 0) return;  // planting another user's file needs root (CI runs tests as root)
    WriteBytes(copy, ConfigLines(2));
    ASSERT_EQ(chown(copy.c_str(), 40001, 40001), 0);
    const Leftover planted = Document::FindLeftover(file);
    EXPECT_FALSE(planted.found);
    EXPECT_TRUE(fs::equivalent(fs::u8path(planted.foreign), copy));
    EXPECT_THROW(Document::RestoreLeftover(file, seen), FileError);
    EXPECT_EQ(ReadBytes(file), ConfigLines(5));
    EXPECT_EQ(ReadBytes(copy), ConfigLines(2));
#endif
}

TEST(Document, AFileAColleagueChangedSinceItWasReadIsNotOverwrittenUnasked) {
    // One user loads a shared file, a colleague saves it (a mark and the memo changed), the
    // first flips a row and saves: the colleague's work must not vanish without a word.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> colleague;  // nothing: nobody else saves
        bool refused;
    } cases[] = {
        {"a colleague saves the file (replaced through a temporary)",
         [](const std::filesystem::path& file) {
             Document colleague;
             colleague.LoadConfigFile(file);
             colleague.Toggle(2);
             colleague.SetMemoText(u"同僚のメモ");
             colleague.Save(file);
         },
         true},
        {"another program rewrites it in place, same size",
         [](const std::filesystem::path& file) {
             std::string bytes = ReadBytes(file);
             bytes[bytes.size() - 3] = 'v';
             std::FILE* f = std::fopen(file.string().c_str(), "r+b");
             std::fwrite(bytes.data(), 1, bytes.size(), f);
             std::fclose(f);
         },
         true},
        {"nobody", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "shared.txt";
        WriteBytes(file, ConfigLines(3));
        Document d;
        d.LoadConfigFile(file);
        EXPECT_FALSE(d.ChangedOnDisk(file));
        if (c.colleague) c.colleague(file);
        const std::string theirs = ReadBytes(file);
        d.Toggle(1);
        EXPECT_EQ(d.ChangedOnDisk(file), c.refused);
        if (c.refused) {
            try {
                d.Save(file);
                ADD_FAILURE() << "overwritten unasked";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), FileError::Kind::ChangedSinceRead);
            }
            EXPECT_EQ(ReadBytes(file), theirs);
            EXPECT_TRUE(d.Modified());
            d.Save(dir / "elsewhere.txt");  // another file is no concern of it
            d.Toggle(1);
            d.Toggle(1);
            EXPECT_NO_THROW(d.Save(file, true));  // asked and answered: overwrite
        } else {
            d.Save(file);
        }
        EXPECT_NE(ReadBytes(file), theirs);
        // Its own save is no change by anyone else: the next save goes through.
        d.Toggle(2);
        EXPECT_FALSE(d.ChangedOnDisk(file));
        EXPECT_NO_THROW(d.Save(file));
    }
}

// Rewrites `file` in place with bytes of the same size, `other` or its own, and sets its
// last write time back, as a quick program would leave it within one tick of the clock.
void RewriteInPlaceKeepingTheTime(const std::filesystem::path& file, bool other) {
    std::string bytes = ReadBytes(file);
    if (other) bytes[bytes.size() - 3] ^= 1;  // the last channel's unit
    const auto time = std::filesystem::last_write_time(file);
    std::FILE* f = std::fopen(file.string().c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::filesystem::last_write_time(file, time);
}

// On a file system whose times are too coarse to tell a change made within the same tick
// as the read or the save (the seam keeps whole seconds), the file's bytes tell it: a
// same-size rewrite of other bytes in that second is a change, one of the same bytes none.
TEST(Document, AChangeTheFilesTimesCannotShowIsToldByItsBytes) {
    testing::HookGuard guard(testing_hooks::wholeSecondTimes);
    testing_hooks::wholeSecondTimes = true;
    const struct {
        const char* name;
        bool afterSave;  // the document's own save, not its load, is what the file is compared with
        bool otherBytes;
    } cases[] = {
        {"other bytes after a load", false, true},
        {"the same bytes after a load", false, false},
        {"other bytes after a save", true, true},
        {"the same bytes after a save", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "shared.txt";
        WriteBytes(file, ConfigLines(3));
        // All of it within one second of the file's times, tried again where a second ended
        // in between (a loaded machine).
        bool oneSecond = false;
        Document d;
        for (int attempt = 0; attempt < 5 && !oneSecond; ++attempt) {
            using namespace std::chrono;
            while (duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000 > 100)
                std::this_thread::sleep_for(milliseconds(5));
            d.LoadConfigFile(file);
            if (c.afterSave) {
                d.Toggle(1);
                d.Save(file);
            }
            const FileStamp before = StampOf(file);
            RewriteInPlaceKeepingTheTime(file, c.otherBytes);
            oneSecond = StampOf(file) == before;
        }
        ASSERT_TRUE(oneSecond) << "no rewrite within the second of the read on this machine";
        EXPECT_EQ(d.ChangedOnDisk(file), c.otherBytes);
        const std::string theirs = ReadBytes(file);
        d.Toggle(2);
        if (c.otherBytes) {
            try {
                d.Save(file);
                ADD_FAILURE() << "overwritten unasked";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), FileError::Kind::ChangedSinceRead);
            }
            EXPECT_EQ(ReadBytes(file), theirs);
        } else {
            EXPECT_NO_THROW(d.Save(file));
        }
    }
}

TEST(Document, AMemoThatCannotBeWrittenIsRefusedAndTheOldOneKept) {
    using R = MemoError::Reason;
    const struct {
        std::u16string text;
        R reason;
        std::u16string character;
    } cases[] = {
        {u"a\nb", R::ControlCharacter, u"\n"},
        {u"a\rb", R::ControlCharacter, u"\r"},
        {std::u16string(u"a\0b", 3), R::ControlCharacter, std::u16string(1, u'\0')},
        {u"a\x1A", R::ControlCharacter, u"\x1A"},
        {u"温度😀", R::NotShiftJis, u"😀"},
        {u"한", R::NotShiftJis, u"한"},
        {std::u16string(4096, u'a'), R::TooLong, u""},
    };
    for (const auto& c : cases) {
        Document d;
        try {
            d.SetMemoText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const MemoError& e) {
            EXPECT_EQ(e.reason, c.reason);
            EXPECT_EQ(e.character, c.character);
        }
        EXPECT_EQ(d.Memo(), testing::kMemo);
        EXPECT_FALSE(d.Modified());
    }
    Document d;
    EXPECT_NO_THROW(d.SetMemoText(std::u16string(4095, u'a')));  // with its CR, a line the readers take
    EXPECT_THROW(d.SetMemo("x\ny"), MemoError);
    EXPECT_EQ(d.Memo(), std::string(4095, 'a'));
}

TEST(Document, AReplaceQuestionIsDueOnlyWhenTheCompletedNameIsTaken) {
    TempDir dir;
    WriteBytes(dir / "taken.txt", "x");
    const struct {
        const char* chosen;
        bool due;
    } cases[] = {{"taken", true}, {"free", false}, {"taken.txt", false}, {"other.csv", false}};
    for (const auto& c : cases) {
        const auto chosen = dir / c.chosen;
        EXPECT_EQ(Document::WouldReplaceUnasked(chosen, Document::SavePathFor(chosen)), c.due) << c.chosen;
    }
#ifndef _WIN32
    // A link that names nothing yet counts: the save would write where it points.
    std::filesystem::create_symlink(dir / "nowhere.txt", dir / "link.txt");
    EXPECT_TRUE(Document::WouldReplaceUnasked(dir / "link", dir / "link.txt"));
#endif
}

// A moved opening is the same opening: applied, it brings every fact of its file.
TEST(Document, AMovedOpeningKeepsEverythingItRead) {
    TempDir dir;
    WriteBytes(dir / "data.txt", "t\r\nP1,P2\r\nm1,m2\r\nmm,mm\r\n");  // a data file chosen as a configuration
    Document d;
    Document::Opening read = d.ReadConfigFile(dir / "data.txt");
    Document::Opening moved(std::move(read));
    Document::Opening assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.IsLoad());
    EXPECT_TRUE(assigned.LacksTitle());
    EXPECT_EQ(assigned.Path(), dir / "data.txt");
    d.Apply(assigned);
    EXPECT_TRUE(d.LastReadLacksTitle());
    EXPECT_EQ(d.LastRead(), dir / "data.txt");
    EXPECT_EQ(d.Memo(), "P1");
    EXPECT_EQ(d.ChannelCount(), 2);
}

TEST(Document, SetMarkGivesTheMarkAskedFromAnyCell) {
    TempDir dir;
    // Field 0 "T" keeps, anything else converts; a cell set aside by the hooks is neither.
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\nC,2,b,u\r\nT,3,c,u\r\n");
    Document d;
    d.LoadConfigFile(dir / "c.txt");
    testing_hooks::SetCell(d, Document::kSign, 3, "?");
    const struct {
        int row;
        bool convert;
        int converted;  // afterwards
    } steps[] = {{1, true, 2}, {1, true, 2}, {2, false, 1}, {2, false, 1}, {3, true, 2}, {3, false, 1}, {1, false, 0}};
    for (const auto& step : steps) {
        EXPECT_EQ(d.SetMark(step.row, step.convert), step.converted) << step.row;
        EXPECT_EQ(d.IsConverted(step.row), step.convert) << step.row;
        EXPECT_EQ(d.Cell(Document::kSign, step.row), step.convert ? kConvert : kKeep) << step.row;
    }
    EXPECT_TRUE(d.Modified());
    d.Save(dir / "out.txt");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\nmemo\r\nT,1,a,u\r\nT,2,b,u\r\nT,3,c,u\r\n");
}

TEST(Document, TheKindOfAFileIsInItsExtension) {
    const struct {
        const char* name;
        Document::FileKind kind;
    } cases[] = {
        {"a.csv", Document::FileKind::DataFile},
        {"dir.txt/A.CSV", Document::FileKind::DataFile},
        {".csv", Document::FileKind::DataFile},
        {"a.Txt", Document::FileKind::ConfigFile},
        {"a.csv.txt", Document::FileKind::ConfigFile},
        {"a.txt.bak", Document::FileKind::Other},
        {"csv", Document::FileKind::Other},
        {"a.", Document::FileKind::Other},
        {"dir.csv/a", Document::FileKind::Other},
        {"a.tsv", Document::FileKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(Document::KindOf(std::filesystem::u8path(c.name)), c.kind) << c.name;
}

TEST(Document, ANameThatMayHaveLostBytesIsRefused) {
    EXPECT_EQ(Document::PathOfName(u"データ/計測.csv"), std::filesystem::path(u"データ/計測.csv"));
    try {
        Document::PathOfName(u"a\uFFFD.csv");
        FAIL() << "a name with U+FFFD was taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::UnrepresentableName);
        EXPECT_EQ(e.path(), "a\xEF\xBF\xBD.csv");
    }
}

// The configuration against data files as they change between measurements.
TEST(Document, CheckNamesHowTheTableFitsADataFile) {
    TempDir dir;
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,P1,mm\r\nC,2,P2,mm\r\nT,3,P3,kN\r\n");
    Document d;
    d.LoadConfigFile(dir / "c.txt");
    using K = FitDifference::Kind;
    const struct {
        const char* what;
        std::string names, units;
        std::vector<FitDifference> expected;
    } cases[] = {
        {"the same", "P1,P2,P3", "mm,mm,kN", {}},
        // P1 (○) and P2 (●) swapped: each sign lands on the other sensor, said first.
        {"two swapped",
         "P2,P1,P3",
         "mm,mm,kN",
         {{K::SignElsewhere, 1, 2}, {K::SignElsewhere, 2, 1}, {K::Moved, 1, 2}, {K::Moved, 2, 1}}},
        {"one renamed, a unit changed", "P1,Q2,P3", "mm,mm,N", {{K::Renamed, 2, 2}, {K::UnitChanged, 3, 3}}},
        {"one added", "P1,P2,P3,P4", "mm,mm,kN,V", {{K::Count}, {K::Extra, 0, 4}}},
        {"one gone, the rest moved up",
         "P2,P3",
         "mm,kN",
         {{K::SignElsewhere, 2, 1},
          {K::SignElsewhere, 3, 2},
          {K::Count},
          {K::Missing, 1, 0},
          {K::Moved, 2, 1},
          {K::Moved, 3, 2}}},
        // P1 and P3, both ○, swapped: a move only.
        {"moved with another unit",
         "P3,P2,P1",
         "mm,mm,V",
         {{K::Moved, 1, 3}, {K::UnitChanged, 1, 3}, {K::Moved, 3, 1}, {K::UnitChanged, 3, 1}}},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "d.csv", "t\r\n" + c.names + "\r\nm\r\n" + c.units + "\r\n1,2,3\r\n");
        const Fit fit = d.CheckAgainst(dir / "d.csv");
        EXPECT_EQ(fit.Fits(), c.expected.empty()) << c.what;
        ASSERT_EQ(fit.differences.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(fit.differences[i].kind, c.expected[i].kind) << c.what << " " << i;
            EXPECT_EQ(fit.differences[i].configNumber, c.expected[i].configNumber) << c.what << " " << i;
            EXPECT_EQ(fit.differences[i].dataNumber, c.expected[i].dataNumber) << c.what << " " << i;
        }
        EXPECT_EQ(fit.config.size(), 3u);
        EXPECT_EQ(fit.config[1].name, "P2");
        // Each side's marks: the configuration's own, and the data channels' by number.
        EXPECT_TRUE(fit.config[1].convert);
        for (std::size_t j = 0; j < fit.data.size(); ++j) EXPECT_EQ(fit.data[j].convert, j == 1) << c.what;
    }
    EXPECT_FALSE(d.Modified());
    WriteBytes(dir / "short.csv", "t\r\nP1\r\n");
    EXPECT_THROW(d.CheckAgainst(dir / "short.csv"), FileError);
}

// The bytes for a stream are the saved file's, refused as a save is; a FIFO is read only
// where the input allows a stream, and the preview tells the fit of the header it read.
TEST(Document, StreamsGiveAndTakeTheFileBytes) {
    TempDir dir;
    WriteBytes(dir / "d.csv", "t\nP1,SG1,P3\nm1,m2\nmm," + kMu + ",kN\n1,2,3\n");
    Document d;
    d.NewFromDataFile(dir / "d.csv", true);
    d.Toggle(1);
    d.Save(dir / "out.txt");
    EXPECT_EQ(d.FileBytes(), ReadBytes(dir / "out.txt"));
    testing_hooks::SetCell(d, Document::kName, 2, "S\nG");
    EXPECT_THROW(d.FileBytes(), LineBreakingText);

    Document config;
    config.LoadConfigFile(dir / "out.txt");
    const Preview preview = config.PreviewOn(dir / "d.csv", 10);
    EXPECT_TRUE(preview.fit.Fits());
    WriteBytes(dir / "moved.csv", "t\nSG1,P1,P3\nm1,m2\n" + kMu + ",mm,kN\n1,2,3\n");
    EXPECT_EQ(config.PreviewOn(dir / "moved.csv", 10).fit.differences.size(),
              config.CheckAgainst(dir / "moved.csv").differences.size());
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_THROW(config.PreviewOn(dir / "fifo", 10), FileError);  // a path alone is a regular file
    std::thread writer([&] {
        const int fd = open((dir / "fifo").c_str(), O_WRONLY | O_CLOEXEC);
        const std::string bytes = ReadBytes(dir / "d.csv");
        [[maybe_unused]] const ssize_t n = write(fd, bytes.data(), bytes.size());
        close(fd);
    });
    const Preview streamed = config.PreviewOn(Input::FileOrStream(dir / "fifo"), 10);
    writer.join();
    EXPECT_TRUE(streamed.fit.Fits());
    EXPECT_EQ(streamed.rowsRead, 1);
    EXPECT_EQ(streamed.channels[0].firstAfter, "-1");
#endif
}

TEST(Document, PreviewShowsEachChannelBeforeAndAfterItsSign) {
    TempDir dir;
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,P1,mm\r\nC,2,P2,mm\r\nC,3,P3,kN\r\n");
    WriteBytes(dir / "d.csv",
               "t\r\nP1,P2,P3\r\nm\r\nmm,mm,kN\r\n"
               " 1.5 ,-2,x\r\n"
               "3,+4.0e1,0\r\n"
               "-1,0,-0.5\r\n"
               "9,9,9\r\n");
    Document d;
    d.LoadConfigFile(dir / "c.txt");
    const Preview p = d.PreviewOn(dir / "d.csv", 3);
    EXPECT_EQ(p.rowsRead, 3);
    EXPECT_EQ(p.dataChannels, 3);
    EXPECT_FALSE(p.byteLimitReached);
    ASSERT_EQ(p.channels.size(), 3u);
    const ChannelPreview& kept = p.channels[0];
    EXPECT_FALSE(kept.convert);
    EXPECT_EQ(kept.first, "1.5");
    EXPECT_EQ(kept.min, "-1");
    EXPECT_EQ(kept.max, "3");
    EXPECT_EQ(kept.firstAfter, "1.5");
    EXPECT_EQ(kept.minAfter, "-1");
    EXPECT_EQ(kept.maxAfter, "3");
    const ChannelPreview& converted = p.channels[1];
    EXPECT_TRUE(converted.convert);
    EXPECT_EQ(converted.name, "P2");
    EXPECT_EQ(converted.first, "-2");
    EXPECT_EQ(converted.max, "+4.0e1");
    EXPECT_EQ(converted.firstAfter, "2");
    EXPECT_EQ(converted.minAfter, "-4.0e1");
    EXPECT_EQ(converted.maxAfter, "2");
    const ChannelPreview& mixed = p.channels[2];
    EXPECT_EQ(mixed.first, "x");  // not a number: shown as it stands
    EXPECT_EQ(mixed.firstAfter, "x");
    EXPECT_EQ(mixed.nonNumeric, 1);
    EXPECT_EQ(mixed.min, "-0.5");
    EXPECT_EQ(mixed.max, "0");
    EXPECT_EQ(mixed.minAfter, "0");  // zero keeps its sign
    EXPECT_EQ(mixed.maxAfter, "0.5");

    EXPECT_EQ(d.PreviewOn(dir / "d.csv", 100).rowsRead, 4);
    WriteBytes(dir / "header-only.csv", "t\r\nP1\r\nm\r\nmm\r\n");
    const Preview none = d.PreviewOn(dir / "header-only.csv", 100);
    EXPECT_EQ(none.rowsRead, 0);
    EXPECT_EQ(none.dataChannels, 1);
    EXPECT_FALSE(none.channels[0].first.has_value());
    EXPECT_THROW(d.PreviewOn(dir / "missing.csv", 1), FileError);
}

TEST(Document, CarriesMarksByNameOntoANewTableAndKeepsTheMemo) {
    TempDir dir;
    // Old: A converted, B kept twice (a name never guessed), C converted.
    WriteBytes(dir / "old.txt", kTitle + "\r\nmemo\r\nC,1,A,mm\r\nT,2,B,V\r\nT,3,B,V\r\nC,4,C,kN\r\n");
    // New: C and A swapped, B once, D new with the strain unit.
    WriteBytes(dir / "new.csv", "t\r\nC,B,A,D\r\nm,m,m,m\r\nkN,V,cm," + kMu + "\r\n");
    Document d;
    d.LoadConfigFile(dir / "old.txt");
    MarkCarry carry;
    Document::Opening opening = d.ReadDataFileCarryingMarks(dir / "new.csv", true, carry);
    EXPECT_EQ(d.ChannelCount(), 4);  // nothing changes before the opening is applied
    EXPECT_EQ(Column(d, T::kName, 1, 4), (std::vector<std::string>{"A", "B", "B", "C"}));
    d.Apply(opening);
    EXPECT_EQ(Column(d, T::kName, 1, 4), (std::vector<std::string>{"C", "B", "A", "D"}));
    EXPECT_EQ(Column(d, T::kSign, 1, 4), (std::vector<std::string>{kConvert, kKeep, kConvert, kConvert}));
    EXPECT_EQ(d.Memo(), "memo");
    EXPECT_TRUE(d.Modified());  // the table the marks came from is gone

    using K = CarriedMark::Kind;
    std::vector<std::pair<K, std::pair<int, int>>> got;
    for (const CarriedMark& c : carry.channels) got.push_back({c.kind, {c.oldNumber, c.newNumber}});
    EXPECT_EQ(got, (std::vector<std::pair<K, std::pair<int, int>>>{
                       {K::Moved, {4, 1}}, {K::Duplicated, {0, 2}}, {K::Moved, {1, 3}}, {K::New, {0, 4}}}));
    EXPECT_EQ(carry.channels[1].oldCount, 2);
    EXPECT_TRUE(carry.channels[2].UnitChanged());  // mm -> cm: carried, but to be looked at
    EXPECT_EQ(carry.NeedingLook(), 3);

    // A failed read changes nothing and says nothing.
    MarkCarry none;
    EXPECT_THROW(d.ReadDataFileCarryingMarks(dir / "missing.csv", true, none), FileError);
    EXPECT_TRUE(none.channels.empty());
    EXPECT_EQ(Column(d, T::kName, 1, 4), (std::vector<std::string>{"C", "B", "A", "D"}));
}

}  // namespace
}  // namespace quillon

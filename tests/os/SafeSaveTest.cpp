#include "SafeSave.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <sddl.h>

#include <chrono>
#include <string>

#include "TextReader.h"
#include "WindowsPath.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>

#include "FileError.h"
#include "FileErrorOf.h"
#include "HookGuard.h"
#include "SafeSaveHooks.h"
#include "TempDir.h"

namespace quillon {
namespace {

using namespace quillon::testing;
namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveTextFile, WritesCrLfAndReplacesTheOldFileLeavingNoTemporary) {
    TempDir dir;
    SaveTextFile(dir / "out.txt", "a\nb\n");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "a\r\nb\r\n");
    SaveTextFile(dir / "out.txt", "c\n");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "c\r\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(SaveTextFile, FollowsASymbolicLinkAndKeepsPermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits; symbolic links need a privilege on Windows";
#endif
    TempDir dir;
    WriteBytes(dir / "real.txt", "old");
    fs::permissions(dir / "real.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.txt", dir / "link.txt");

    SaveTextFile(dir / "link.txt", "new\n");

    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadBytes(dir / "real.txt"), "new\r\n");
    EXPECT_EQ(fs::status(dir / "real.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// The mode a save leaves: a new file's from the mask, as any new file gets it; an old
// file's kept, the temporary's own 0600 among them (where no change of mode is made).
TEST(SaveTextFile, GivesANewFileTheMaskedModeAndKeepsAnOldFilesMode) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and the file mode mask; Windows files have neither";
#else
    struct Case {
        mode_t mask;
        int oldMode;  // -1: no old file
        int expected;
    };
    for (const Case c : {Case{022, -1, 0644}, Case{077, -1, 0600}, Case{027, -1, 0640}, Case{0277, -1, 0400},
                         Case{022, 0600, 0600}, Case{077, 0644, 0644}, Case{022, 0664, 0664}}) {
        TempDir dir;
        const fs::path file = dir / "out.txt";
        if (c.oldMode >= 0) {
            WriteBytes(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        const mode_t before = ::umask(c.mask);
        SaveTextFile(file, "new\n");
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.expected)) << "mask " << c.mask << " old " << c.oldMode;
        EXPECT_EQ(ReadBytes(file), "new\r\n");
    }
#endif
}

#ifdef _WIN32
// The access list as text (SDDL), "" where the system keeps none.
std::wstring AccessList(const fs::path& file) {
    DWORD size = 0;
    GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    wchar_t* text = nullptr;
    if (size == 0 || !GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    std::wstring list = text;
    LocalFree(text);
    return list;
}

// What a save replaces is the content alone: the old file's attributes, its alternate
// streams and its access list stay, each where this system keeps it at all.
TEST(SaveTextFile, KeepsTheOldFilesAttributesStreamsAndAccessList) {
    TempDir dir;
    const fs::path file = dir / "out.txt";
    WriteBytes(file, "old");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const bool streams = [&] {
        const HANDLE note = CreateFileW((file.wstring() + L":note").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (note == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        WriteFile(note, "kept", 4, &written, nullptr);
        CloseHandle(note);
        // Wine makes a file named "out.txt:note" beside it instead.
        if (FilesIn(dir.path()).size() == 1) return written == 4;
        fs::remove(fs::path(file.wstring() + L":note"));
        return false;
    }();
    PSECURITY_DESCRIPTOR wanted = nullptr;
    // Full access for administrators and for the owner, read for everyone, nothing inherited.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)(A;;FA;;;OW)(A;;FR;;;WD)",
                                                                     SDDL_REVISION_1, &wanted, nullptr));
    SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, wanted);
    LocalFree(wanted);
    const std::wstring accessList = AccessList(file);

    SaveTextFile(file, "new\n");

    EXPECT_EQ(ReadBytes(file), "new\r\n");
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    if (streams) {
        EXPECT_EQ(ReadBytes(fs::path(file.wstring() + L":note")), "kept");
    }
    EXPECT_EQ(AccessList(file), accessList);
    std::printf("Kept here: attributes%s%s\n", streams ? ", alternate streams" : " (no alternate streams here)",
                accessList.empty() ? " (no access lists here)" : ", the access list");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"out.txt"}));
}
#endif

TEST(SaveTextFile, FailsWithoutTouchingAnythingWhenItCannotFinish) {
    TempDir dir;
    WriteBytes(dir / "plain", "not a folder");
    fs::create_directory(dir / "folder");
    // A target whose folder is a file, a target that is a folder, a device.
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "plain" / "x.txt", "a\n"); }), FileError::Kind::CannotWrite);
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "missing" / "x.txt", "a\n"); }), FileError::Kind::CannotWrite);
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "folder", "a\n"); }), FileError::Kind::NotRegularFile);
    EXPECT_EQ(ReadBytes(dir / "plain"), "not a folder");
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"folder", "plain"}));
}

TEST(SaveTextFile, AFileInAFolderThatTakesNoNewFileIsLeftAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder locked by POSIX permission bits; Windows folders have none";
#else
    // Neither a temporary file nor the copy of the old bytes that a rewrite in place needs
    // can be made there.
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    TempDir dir;
    fs::create_directory(dir / "locked");
    WriteBytes(dir / "locked" / "out.txt", "old\r\n");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "locked" / "out.txt", "new\n"); }), FileError::Kind::CannotWrite);
    EXPECT_EQ(ReadBytes(dir / "locked" / "out.txt"), "old\r\n");
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "locked" / "other.txt", "x\n"); }), FileError::Kind::CannotWrite);
    EXPECT_EQ(FilesIn(dir / "locked"), std::vector<std::string>{"out.txt"});
    fs::permissions(dir / "locked", fs::perms::owner_all);
#endif
}

// A name with characters no ANSI code page holds (Windows keeps names in UTF-16): the save
// makes its temporary beside it and reports a failure naming it, without a conversion that
// could throw on the way.
TEST(SaveTextFile, ANameOutsideEveryAnsiCodePage) {
    TempDir dir;
    const fs::path target = dir.path() / fs::u8path(u8"\u6E2C\u5B9A\u2460\U0001F600\u00E9.txt");  // 測定①😀é
    SaveTextFile(target, "a\n");
    SaveTextFile(target, "b\n");
    EXPECT_EQ(ReadBytes(target), "b\r\n");
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{target.filename()});

    fs::create_directory(target.parent_path() / fs::u8path(u8"\u2460"));
    try {
        SaveTextFile(target.parent_path() / fs::u8path(u8"\u2460"), "x\n");
        ADD_FAILURE() << "a folder was saved over";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::NotRegularFile);
        EXPECT_EQ(e.path(), (target.parent_path() / fs::u8path(u8"\u2460")).u8string());
    }
}

// A file the user may not write (read-only attribute on Windows, no write permission on
// POSIX) is refused and left as it was.
TEST(SaveTextFile, AReadOnlyFileIsRefusedUntouched) {
#ifndef _WIN32
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
#endif
    TempDir dir;
    WriteBytes(dir / "ro.txt", "old\r\n");
    fs::permissions(dir / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "ro.txt", "new\n"); }), FileError::Kind::NotWritable);
    EXPECT_EQ(ReadBytes(dir / "ro.txt"), "old\r\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"ro.txt"});
    fs::permissions(dir / "ro.txt", fs::perms::owner_write, fs::perm_options::add);  // so it can be removed
}

#ifdef _WIN32
// The Windows save's promises where ReplaceFileW fails: each failure Microsoft documents,
// brought about through the test seam with the state of the files it leaves, and a path
// longer than 260 characters.
// Which file is at `path`: its volume and its number there.
std::string FileIdOf(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!known) return "none";
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
           std::to_string(info.nFileIndexLow);
}

// What the fake ReplaceFileW does on each call, and how often it was called.
struct Fake {
    enum class Effect {
        Nothing,          // fails, both files keep their names
        OldToBackup,      // fails after moving the old file to the backup name
        ReplacedAnyway,   // does the whole replace, then reports the error
        ReplaceForReal,   // the real ReplaceFileW
    };
    DWORD error = 0;
    Effect effect = Effect::Nothing;
    int failures = 1000;  // calls that fail before it does the real thing
    int calls = 0;
    DWORD flags = 0;
    bool moveFails = false;
    std::wstring replacement{};  // the path of the new file last handed over
};
Fake fake;

int FakeReplace(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup, unsigned long flags) {
    ++fake.calls;
    fake.flags = flags;
    fake.replacement = replacement;
    if (fake.calls > fake.failures || fake.effect == Fake::Effect::ReplaceForReal)
        return ReplaceFileW(replaced, replacement, backup, flags, nullptr, nullptr);
    switch (fake.effect) {
    case Fake::Effect::Nothing: break;
    case Fake::Effect::OldToBackup: MoveFileExW(replaced, backup, 0); break;
    case Fake::Effect::ReplacedAnyway: ReplaceFileW(replaced, replacement, backup, 0, nullptr, nullptr); break;
    case Fake::Effect::ReplaceForReal: break;
    }
    SetLastError(fake.error);
    return FALSE;
}

int FakeMove(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    if (fake.moveFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

std::string Backup() { return SaveBackupName("out.txt"); }

// Every documented failure of the replace: the old bytes stay at the path (put back from
// the backup name where the failure moved them), the user is told which failure it was,
// and neither the temporary file nor the backup is left. The short locks of other
// programs are tried again for a moment, then reported as in use; a replace that stays
// denied though the file may be written rewrites it in place, keeping it the same file.
TEST(SaveOnWindows, EveryFailureOfTheReplaceLeavesTheOldBytesAtThePath) {
    using K = FileError::Kind;
    using E = Fake::Effect;
    const struct Case {
        const char* what;
        DWORD error;
        E effect;
        int failures;
        bool saved;  // the new bytes are at the path in the end
        K kind;      // else: the error
        int calls;   // calls of the replace
    } cases[] = {
        {"1175: the old file could not be removed (held)", ERROR_UNABLE_TO_REMOVE_REPLACED, E::Nothing, 1000, false,
         K::InUse, 6},
        {"1176, as with a backup name: nothing moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT, E::Nothing, 1000, false,
         K::CannotWrite, 1},
        {"1176, as without one: the old file gone from its name", ERROR_UNABLE_TO_MOVE_REPLACEMENT, E::OldToBackup,
         1000, false, K::CannotWrite, 1},
        {"1177: the old file under the backup name", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, E::OldToBackup, 1000, false,
         K::CannotWrite, 1},
        {"a sharing violation that lasts", ERROR_SHARING_VIOLATION, E::Nothing, 1000, false, K::InUse, 6},
        {"a sharing violation that ends", ERROR_SHARING_VIOLATION, E::Nothing, 2, true, K::CannotWrite, 3},
        {"1175 that ends", ERROR_UNABLE_TO_REMOVE_REPLACED, E::Nothing, 1, true, K::CannotWrite, 2},
        {"any other error (87)", ERROR_INVALID_PARAMETER, E::Nothing, 1000, false, K::CannotWrite, 1},
        {"an error reported after the replace was done", ERROR_UNABLE_TO_MOVE_REPLACEMENT, E::ReplacedAnyway, 1000,
         true, K::CannotWrite, 1},
        {"access denied that lasts: rewritten in place", ERROR_ACCESS_DENIED, E::Nothing, 1000, true, K::CannotWrite,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HookGuard guard(testing_hooks::replaceFile);
        testing_hooks::replaceFile = FakeReplace;
        fake = Fake{c.error, c.effect, c.failures};
        TempDir dir;
        const fs::path file = dir / "out.txt";
        WriteBytes(file, "old\r\n");
        const std::string before = FileIdOf(file);
        const auto start = std::chrono::steady_clock::now();
        try {
            SaveTextFile(file, "new\n");
            EXPECT_TRUE(c.saved) << "no error";
        } catch (const FileError& e) {
            EXPECT_FALSE(c.saved) << e.what();
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.code().value(), static_cast<int>(c.error));
            EXPECT_EQ(e.backup(), "");
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(900));
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(ReadBytes(file), c.saved ? "new\r\n" : "old\r\n");
        if (c.error == ERROR_ACCESS_DENIED) {
            EXPECT_EQ(FileIdOf(file), before) << "rewritten in place";
        }
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

// Where the old file has moved to the backup name and cannot be moved back, the error
// says so and names the backup, which holds the old bytes; nothing else is left.
TEST(SaveOnWindows, AnOldFileThatCannotBePutBackIsNamedWhereItIs) {
    HookGuard guard(testing_hooks::replaceFile, testing_hooks::moveFile);
    testing_hooks::replaceFile = FakeReplace;
    testing_hooks::moveFile = FakeMove;
    fake = Fake{ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, Fake::Effect::OldToBackup};
    fake.moveFails = true;
    TempDir dir;
    const fs::path file = dir / "out.txt";
    WriteBytes(file, "old\r\n");
    try {
        SaveTextFile(file, "new\n");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::RestoreFailed);
        EXPECT_EQ(e.code().value(), ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        EXPECT_EQ(fs::u8path(e.backup()), dir / Backup());
        EXPECT_EQ(ReadBytes(fs::u8path(e.backup())), "old\r\n");
    }
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{Backup()});
}

// A copy of the old bytes left beside the file by an interrupted save stops the next save
// (which would need that name) and a load, until the user has decided about it.
TEST(SaveOnWindows, ACopyLeftByAnInterruptedSaveStopsTheNextSaveAndALoad) {
    TempDir dir;
    WriteBytes(dir / "out.txt", "half\r\n");
    WriteBytes(dir / Backup(), "old\r\n");
    try {
        SaveTextFile(dir / "out.txt", "new\n");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::BackupLeftOver);
        EXPECT_EQ(fs::u8path(e.path()), dir / Backup());
    }
    try {
        TextReader reader(dir / "out.txt", 100);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::BackupLeftOver);
    }
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "half\r\n");
    EXPECT_EQ(ReadBytes(dir / Backup()), "old\r\n");
}

// A save's temporary is named after the file it belongs to, and the next save of that file
// removes the temporaries a save cut short left more than an hour ago, looked up by name;
// nothing else is touched: not a user's files that look like temporaries, not another
// file's, not one a save running now may be writing.
TEST(SaveOnWindows, OnlyTheSavedFilesOwnOldTemporariesAreRemoved) {
    const auto hoursAgo = [](int hours) { return fs::file_time_type::clock::now() - std::chrono::hours(hours); };
    const struct {
        const char* name;
        int ageHours;
        bool removed;
    } leftovers[] = {
        {".out.txt.quillon-saving-0", 2, true},     {".out.txt.quillon-saving-7", 2, true},
        {".out.txt.quillon-saving-1", 0, false},    {".other.txt.quillon-saving-0", 2, false},
        {".qsomething", 2, false},                  {".qsabc12345", 2, false},
    };
    TempDir dir;
    WriteBytes(dir / "out.txt", "old\r\n");
    for (const auto& l : leftovers) {
        WriteBytes(dir / l.name, "left\r\n");
        fs::last_write_time(dir / l.name, hoursAgo(l.ageHours));
    }
    const HookGuard guard(testing_hooks::replaceFile);
    fake = Fake{0, Fake::Effect::ReplaceForReal};
    testing_hooks::replaceFile = FakeReplace;
    SaveTextFile(dir / "out.txt", "new\n");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "new\r\n");
    // Slot 0 was taken by the old leftover while the save ran.
    EXPECT_EQ(fs::path(fake.replacement).filename().u8string(), ".out.txt.quillon-saving-2");
    for (const auto& l : leftovers) EXPECT_EQ(fs::exists(dir / l.name), !l.removed) << l.name;
    // A new file gets its name from a temporary of the same naming.
    SaveTextFile(dir / "fresh.txt", "new\n");
    EXPECT_EQ(ReadBytes(dir / "fresh.txt"), "new\r\n");
    EXPECT_FALSE(fs::exists(dir / ".fresh.txt.quillon-saving-0"));
}

// A path of more than 260 characters (MAX_PATH) is saved, replaced and read like any
// other: the save and the reader hand the file API the long form of every path.
TEST(SaveOnWindows, APathLongerThan260CharactersIsSavedReplacedAndRead) {
    TempDir dir;
    std::wstring folder = ApiPath(dir.path());
    fs::path shortForm = dir.path();
    std::vector<std::wstring> made;
    while (folder.size() < 300) {
        const std::wstring name = L"計測データの保存先フォルダ-" + std::to_wstring(made.size());
        folder += L"\\" + name;
        shortForm /= name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
        made.push_back(folder);
    }
    const fs::path file = shortForm / L"構成ファイル.txt";
    ASSERT_GT(file.native().size(), 300u);
    SaveTextFile(file, "first\n");
    SaveTextFile(file, "second\nline\n");
    {
        TextReader reader(file, 100);
        std::string line;
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, "second\n");
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, "line\n");
        EXPECT_FALSE(reader.ReadLine(line));
    }
    // Removed here: the folder's own clean-up may not reach this deep on Windows.
    EXPECT_TRUE(DeleteFileW((folder + L"\\構成ファイル.txt").c_str()));
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

#endif

}  // namespace
}  // namespace quillon

// The Windows save's promises where ReplaceFileW fails: each failure Microsoft documents,
// brought about through the test seam with the state of the files it leaves, and a path
// longer than 260 characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "FileError.h"
#include "HookGuard.h"
#include "SafeSave.h"
#include "SafeSaveHooks.h"
#include "TempDir.h"
#include "TextReader.h"
#include "WindowsPath.h"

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
};
Fake fake;

int FakeReplace(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup, unsigned long flags) {
    ++fake.calls;
    fake.flags = flags;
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

}  // namespace
}  // namespace quillon

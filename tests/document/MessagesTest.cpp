/*
 * Checks the Japanese text shown to the user for a failure, by handing MessageFor an exception and
 * the role of the file concerned and looking for fragments in the result. Exceptions reach it two
 * ways: built in a table without any failure taking place, or thrown by real file operations and
 * caught. Matching fragments rather than whole messages lets the surrounding wording change
 * without breaking a test. The tests share no state, so they can run in any order.
 */
#include "Messages.h"
#include "ShiftJisText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <system_error>
#include <new>
#ifdef _WIN32
#include <windows.h>
#endif

#include "ConfigFile.h"
#include "DataFile.h"
#include "FileBytes.h"
#include "FileError.h"
#include "SafeSave.h"
#include "TempDir.h"
#include "Unicode.h"

namespace quillon {
namespace {

// Compares bytes, so the literals and the message must both be UTF-8. An empty part is found in
// every message and would check nothing.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The role matters as much as the kind: InUse must speak of saving for a SavedFile but of reading
// for a ConfigFile, so such kinds have a row for each wording.
TEST(Messages, SayWhatWentWrongWhereAndWhy) {
    using K = FileError::Kind;
    using Field = LineBreakingText::Field;
    const struct {
        // An exception_ptr can hold any type, which lets FileError, MemoError and std::bad_alloc
        // rows share one table.
        std::exception_ptr error;
        FileRole role;
        // Every part must appear, in any order. Limits and given values are checked apart: 121
        // channels must yield both "121" and the limit of 120, while a length of 65536 must yield
        // the limit 65535. The emoji is two UTF-16 units, D83D DE00, that must be joined into
        // U+1F600. Full paths go through ShownPath because separators differ by system. The backup
        // row keeps sentence, newline and path in one part, so the path must follow directly on
        // the next line.
        std::vector<std::string> parts;
    } cases[] = {
        {std::make_exception_ptr(
             FileError(K::CannotOpen, "d/a.csv", std::make_error_code(std::errc::no_such_file_or_directory))),
         FileRole::DataFile,
         {"ファイルを開けません。", "a.csv", "ファイルまたはフォルダが見つかりません。"}},
        {std::make_exception_ptr(FileError(K::NotEnoughLines, "a.csv")), FileRole::DataFile, {"ヘッダー（4行）"}},
        {std::make_exception_ptr(FileError(K::NotEnoughLines, "a.txt")), FileRole::ConfigFile, {"2行以上"}},
        {std::make_exception_ptr(FileError(K::TooManyChannels, "a.txt")), FileRole::ConfigFile, {"5000 チャンネル"}},
        {std::make_exception_ptr(FileError(K::TooManyChannels, "a.csv", {}, 121)),
         FileRole::DataFile,
         {"このファイルは 121 チャンネル", "120 チャンネルまで"}},
        {std::make_exception_ptr(FileError(K::LineTooLong, "a.csv", {}, 65536)),
         FileRole::DataFile,
         {"改行を除いて 65535 バイトを超える", "a.csv"}},
        {std::make_exception_ptr(MemoError(MemoError::Reason::Comma, u",")),
         FileRole::SavedFile,
         {"カンマ「,」", "カンマでメモが終わる", "読点「、」", "メモを直して"}},
        {std::make_exception_ptr(FileError(K::NotRegularFile, "x")), FileRole::SavedFile, {"保存できません"}},
        {std::make_exception_ptr(LineBreakingText(Field::Unit, 3, 0x1A)),
         FileRole::SavedFile,
         {"チャンネル 3 の単位", "(1A)"}},
        {std::make_exception_ptr(LineTooLongToSave(7, 5000)),
         FileRole::SavedFile,
         {"チャンネル 7の行", "5000", "4095"}},
        {std::make_exception_ptr(MemoError(MemoError::Reason::ControlCharacter, u"\n")),
         FileRole::SavedFile,
         {"改行 (LF)", "メモを直して"}},
        {std::make_exception_ptr(MemoError(MemoError::Reason::NotShiftJis, u"😀")),
         FileRole::SavedFile,
         {"「😀」(U+1F600)", "Shift-JIS"}},
        {std::make_exception_ptr(MemoError(MemoError::Reason::NotShiftJis, u"\uFEFF")),
         FileRole::SavedFile,
         {"メモの文字 U+FEFF"}},
        {std::make_exception_ptr(MemoError(MemoError::Reason::TooLong, u"", 5000)),
         FileRole::SavedFile,
         {"5000 バイト", "最大 4095 バイト"}},
        {std::make_exception_ptr(
             FileError(K::NotWritable, "/d/a.txt", std::make_error_code(std::errc::permission_denied))),
         FileRole::SavedFile,
         {"書き込みが許可されていない", ShownPath("/d/a.txt"), "アクセスが拒否"}},
        {std::make_exception_ptr(FileError(K::UnsafeLink, "/tmp/out.txt")),
         FileRole::SavedFile,
         {"シンボリックリンク", ShownPath("/tmp/out.txt")}},
        {std::make_exception_ptr(
             FileError(K::RestoreFailed, "/d/a.txt", std::make_error_code(std::errc::no_space_on_device))),
         FileRole::SavedFile,
         {"元の内容にも戻せません", ShownPath("/d/a.txt"), "空き容量"}},
        {std::make_exception_ptr(FileError(K::RestoreFailed, "/d/a.txt", std::make_error_code(std::errc::io_error))
                                     .WithBackup("/d/.a.txt.quillon-backup")),
         FileRole::SavedFile,
         {"元の内容にも戻せません", "入出力エラー",
          "元の内容は次のファイルに残っています。\n" + ShownPath("/d/.a.txt.quillon-backup")}},
        {std::make_exception_ptr(
             FileError(K::InUse, "/d/a.txt", std::make_error_code(std::errc::device_or_resource_busy))),
         FileRole::SavedFile,
         {"他のプログラムで使用中のため、保存できません", ShownPath("/d/a.txt")}},
        {std::make_exception_ptr(
             FileError(K::InUse, "/d/a.txt", std::make_error_code(std::errc::device_or_resource_busy))),
         FileRole::ConfigFile,
         {"他のプログラムで保存中のため、読み込めません", ShownPath("/d/a.txt")}},
        {std::make_exception_ptr(FileError(K::BackupLeftOver, "/d/.a.txt.quillon-backup")),
         FileRole::SavedFile,
         {"前回の保存が途中で終わった", ShownPath("/d/.a.txt.quillon-backup")}},
        {std::make_exception_ptr(FileError(K::BackupLeftOver, "/d/.a.txt.quillon-backup")),
         FileRole::ConfigFile,
         {"保存が途中で終わった", "壊れている可能性", "開いてください", ShownPath("/d/.a.txt.quillon-backup")}},
        {std::make_exception_ptr(
             FileError(K::UnsafeSharedFile, "/tmp/x.txt", std::make_error_code(std::errc::operation_not_permitted))),
         FileRole::SavedFile,
         {"共有フォルダ", "ハードリンク", ShownPath("/tmp/x.txt")}},
        {std::make_exception_ptr(FileError(K::UnrepresentableName, "/d/cfg\xEF\xBF\xBD.txt")),
         FileRole::ConfigFile,
         {"文字として読めないバイト", "取り違えない"}},
        {std::make_exception_ptr(std::bad_alloc()), FileRole::NoFile, {"メモリが足りません。"}},
        {std::make_exception_ptr(ShiftJisUnavailable()), FileRole::DataFile, {"Shift-JIS（CP932）の変換がない"}},
    };
    // EXPECT rather than ASSERT, so one lacking fragment doesn't hide the rows after it.
    for (const auto& c : cases) {
        const std::string message = MessageFor(c.error, c.role);
        for (const std::string& part : c.parts) EXPECT_TRUE(Contains(message, part)) << message << "\n  lacks " << part;
    }
    // This warning is made from a path alone, with no exception, so it can't be a row of the
    // table.
    EXPECT_TRUE(Contains(NotConfigFileWarning("/d/a.csv"), "構成ファイルではないようです"))
        << NotConfigFileWarning("/d/a.csv");
    EXPECT_TRUE(Contains(NotConfigFileWarning("/d/a.csv"), ShownPath("/d/a.csv")));
}

TEST(Messages, ShowPathsWithTheSystemsSeparators) {
#ifdef _WIN32
    EXPECT_EQ(ShownPath("C:/d/a.txt"), "C:\\d\\a.txt");
#else
    // Outside Windows a backslash is an ordinary character in a name; changing it would show the
    // path of a different file.
    EXPECT_EQ(ShownPath("/d/a\\b.txt"), "/d/a\\b.txt");
#endif
}

// A code the messages have no words of their own for is said in the system's words, in
// the user's language and as UTF-8: on Windows FormatMessageW's text (Japanese on a
// Japanese system), never bytes of the ANSI code page; a code the system has no text for
// by its number.
TEST(Messages, SayUnmappedCodesInTheSystemsOwnWords) {
#ifdef _WIN32
    // A failure of ReplaceFileW that put the old file back (1176).
    const std::error_code unmapped(ERROR_UNABLE_TO_MOVE_REPLACEMENT, std::system_category());
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer in text,
    // hence the cast of its address. IGNORE_INSERTS leaves placeholders such as %1 as they are, as
    // no arguments are passed. A result of 0 means failure, with no text to read.
    ASSERT_NE(FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, ERROR_UNABLE_TO_MOVE_REPLACEMENT, 0, reinterpret_cast<wchar_t*>(&text), 0,
                             nullptr),
              0u);
    // wchar_t is 16 bits on Windows, so the units carry over one for one. The copy must come
    // before LocalFree releases the buffer.
    std::u16string expected(reinterpret_cast<const char16_t*>(text));
    LocalFree(text);
    // System texts usually end in CR LF, which a message need not keep: "text.\r\n" becomes
    // "text.". The empty check comes first because back() on an empty string is undefined.
    while (!expected.empty() && (expected.back() == u'\n' || expected.back() == u'\r' || expected.back() == u' '))
        expected.pop_back();
    // An empty string would be found in any message, and the search below would prove nothing.
    ASSERT_FALSE(expected.empty());
    const std::string message =
        MessageFor(std::make_exception_ptr(FileError(FileError::Kind::CannotWrite, "C:/d/a.txt", unmapped)),
                   FileRole::SavedFile);
    // Decoding serves twice: it shows the message is valid UTF-8, and it gives UTF-16 to compare
    // with the system's text.
    const std::optional<std::u16string> decoded = Utf8ToUtf16(message);
    ASSERT_TRUE(decoded) << "not UTF-8";
    EXPECT_NE(decoded->find(expected), std::u16string::npos) << message;
    // Japanese where the user's language is (as the Windows tests run).
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE) {
        // Kana and kanji lie above U+3000, ASCII and accented Latin letters below. One such
        // character is enough, since Japanese text may also hold ASCII.
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](char16_t c) { return c >= 0x3000; }))
            << message;
    }
    std::printf("Error 1176 here: %s\n", message.c_str());
    const std::error_code unknown(0x2FFFFF, std::system_category());
    // The number is expected in decimal, here 3145727.
    EXPECT_TRUE(Contains(MessageFor(std::make_exception_ptr(FileError(FileError::Kind::CannotWrite, "a.txt", unknown)),
                                    FileRole::SavedFile),
                         "エラー コード " + std::to_string(0x2FFFFF)));
#endif
    // A system_error other than a FileError is worded the same way.
    const std::string full = MessageFor(
        std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::no_space_on_device), "what")),
        FileRole::SavedFile);
    // The sentence has to come from the error code; the exception's own text is just "what".
    EXPECT_TRUE(Contains(full, "ディスクの空き容量が足りません。")) << full;
}

// Failures the system reports, made for real, are named in the user's words whichever kind
// of code the system gave: errno values, or on Windows Win32 error codes.
TEST(Messages, NameTheSystemsRealFailures) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "held.csv", "t\nP1\nm\nmm\n");
#ifdef _WIN32
    // Held open by a program that shares it with no one, as a spreadsheet holds its file.
    const HANDLE held = CreateFileW((dir / "held.csv").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. The share mode of 0 makes
    // other opens fail until the handle is closed, so it must stay open through the loop.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#endif
    const struct {
        const char* what;
        // Filling the table touches no file; each operation runs when the loop calls it. The
        // lambdas hold dir by reference, so it must outlive them.
        std::function<void()> fail;
        FileRole role;
        std::string says;
    } cases[] = {
        {"a missing data file", [&] { ReadDataHeader(dir / "missing.csv"); }, FileRole::DataFile,
         "ファイルまたはフォルダが見つかりません。"},
        {"a save into a missing folder", [&] { SaveTextFile(dir / "no" / "a.txt", "x\n"); }, FileRole::SavedFile,
         "ファイルまたはフォルダが見つかりません。"},
#ifdef _WIN32
        {"a data file held open", [&] { ReadDataHeader(dir / "held.csv"); }, FileRole::DataFile,
         "ファイルが使用中です。"},
        {"a save over a file held open", [&] { SaveTextFile(dir / "held.csv", "x\n"); }, FileRole::SavedFile,
         "ファイルが使用中です。"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            // Reached only if the operation succeeded, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (...) {
            // current_exception gives the exception being handled and is null outside a handler,
            // so the message is made here.
            const std::string message = MessageFor(std::current_exception(), c.role);
            EXPECT_TRUE(Contains(message, c.says)) << message;
        }
    }
#ifdef _WIN32
    // Closed before dir goes out of scope, as Windows refuses to delete a file held open without
    // delete sharing.
    CloseHandle(held);
#endif
}

}  // namespace
}  // namespace quillon

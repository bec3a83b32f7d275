// Windows' own file dialog, opened by the program and answered as a user answers it: run
// with Windows' own platform plug-in (under Wine on a virtual X server). The dialog is
// found among this program's windows and read and answered through its controls.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileDialogs.h"
#include "TempDir.h"

namespace quillon {
namespace {

using namespace quillon::testing;

// What the answering side saw of the dialog.
struct Seen {
    HWND dialog = nullptr;
    std::wstring filters;  // the type list's entries, each followed by "|"
    std::wstring name;     // the name offered
    HWND nameEdit = nullptr;
};

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK ReadControl(HWND child, LPARAM data) {
    Seen& seen = *reinterpret_cast<Seen*>(data);
    const std::wstring kind = ClassOf(child);
    if (kind == L"ComboBox" && (GetWindowLongW(child, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST) {
        const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
        std::wstring entries;
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t entry[512] = {};
            SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
            entries += std::wstring(entry) + L"|";
        }
        // The type list is the one that names the patterns.
        if (entries.find(L"*.") != std::wstring::npos) seen.filters = entries;
    } else if (kind == L"Edit" && !seen.nameEdit && IsWindowVisible(child)) {
        seen.nameEdit = child;
        seen.name = TextOf(child);
    }
    return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassOf(window) == L"#32770") {
        reinterpret_cast<Seen*>(data)->dialog = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for the dialog, reads it, types `answer` as the name and presses the open/save
// button. A dialog that never comes ends the program, so that the test cannot hang.
void AnswerWhenShown(Seen& seen, const std::wstring& answer, int tries = 0) {
    QTimer::singleShot(100, [&seen, answer, tries] {
        seen = Seen{};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&seen));
        if (!seen.dialog) {
            if (tries > 200) {
                std::fprintf(stderr, "no file dialog of Windows appeared\n");
                std::_Exit(1);
            }
            AnswerWhenShown(seen, answer, tries + 1);
            return;
        }
        EnumChildWindows(seen.dialog, ReadControl, reinterpret_cast<LPARAM>(&seen));
        if (seen.nameEdit) SendMessageW(seen.nameEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer.c_str()));
        PostMessageW(seen.dialog, WM_COMMAND, IDOK, 0);
    });
}

// The open dialog lists the filters as written, offers the name last chosen in the folder
// it came from, and takes a typed name of a file that does not exist, in that folder (the
// start folder); the save dialog the same with its own filter.
TEST(NativeFileDialog, ShowsTheFiltersOffersTheNameAndTakesANewNameInTheStartFolder) {
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        GTEST_SKIP() << "Windows' own platform plug-in only";
    TempDir dir;
    WriteBytes(dir / "data.csv", "x\n");
    const QString folder = QString::fromStdWString(dir.path().wstring());
    for (const auto kind : {TFileDialog::Kind::Open, TFileDialog::Kind::Save}) {
        SCOPED_TRACE(kind == TFileDialog::Kind::Open ? "open" : "save");
        const bool open = kind == TFileDialog::Kind::Open;
        TFileDialog dialog(kind,
                           open ? QStringLiteral("標準形式データファイル(*.csv)|*.csv|すべて(*.*)|*.*")
                                : QStringLiteral("構成ファイル(*.txt)|*.txt|すべて(*.*)|*.*"),
                           nullptr);
        dialog.SetChosen(folder + (open ? "/data.csv" : "/out.txt"));
        Seen seen;
        const std::wstring answer = open ? L"まだない.csv" : L"新しい.txt";
        AnswerWhenShown(seen, answer);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(seen.name, open ? L"data.csv" : L"out.txt");
        EXPECT_NE(seen.filters.find(open ? L"標準形式データファイル(*.csv)|" : L"構成ファイル(*.txt)|"),
                  std::wstring::npos)
            << QString::fromStdWString(seen.filters).toStdString();
        EXPECT_NE(seen.filters.find(L"すべて(*.*)|"), std::wstring::npos);
        EXPECT_EQ(QDir::cleanPath(dialog.FileName), QDir::cleanPath(folder + "/" + QString::fromStdWString(answer)));
    }
}

}  // namespace
}  // namespace quillon

/*
 * Drives the main window the way a user does and judges it by what shows on screen and what lands
 * on disk. A test writes small input files into its own temporary directory, queues the answer a
 * dialog is to give, clicks the button, then reads labels, grid cells, recorded messages and the
 * bytes of saved files. The order matters: an answer has to be queued before the click that opens
 * the dialog. googletest builds a new fixture for each test, so window, directory and recorder
 * start fresh, but within one test recorded errors pile up until cleared. Rows are counted with
 * the header as row 0, so row r is model row r - 1.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <string>

#include "ChannelGridModel.h"
#include "ConfigFile.h"
#include "ErrorMessages.h"
#include "FileDialogs.h"
#include "FileError.h"
#include "MessageBoxes.h"
#include "OpenWindowFixture.h"
#include "ShiftJis.h"
#include "TMyStr.h"
#include "TempDir.h"
#include "UOpen.h"

namespace quillon {
namespace {

TEST_F(OpenWindow, StartsEmptyWithTheDesignsControls) {
    EXPECT_EQ(window->objectName(), "Open");
    EXPECT_EQ(window->windowTitle(), " Quillon Ver2.0");
    EXPECT_EQ(window->size(), QSize(403, 680)) << "a 411 x 707 window without its sizeable frame and caption";
    for (const char* label : {"Label5", "Label6", "Label9", "Label12"}) EXPECT_EQ(LabelText(label), "") << label;
    EXPECT_EQ(window->ChannelCount(), 0);
    // The header counts as a row here, so 50 means 49 model rows. They stand there blank although
    // the channel count is 0, so the row count says nothing about loaded channels until a file is
    // opened.
    EXPECT_EQ(GridRows(), 50);
    EXPECT_EQ(Column(0, 0, 0)[0], "  CH");
    EXPECT_EQ(QStringList({Cell(1, 0), Cell(2, 0), Cell(3, 0), Cell(4, 0)}),
              QStringList({"  計　測　点", " 単位", " 符号", "  メ　　　モ"}));
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "符号変換");
    EXPECT_TRUE(Find<QCheckBox>("CBStrain")->isChecked());
    EXPECT_NE(Find<TMyStr>("MyStr1"), nullptr);

    // Geometry is relative to the parent widget. The text is compared for buttons alone, so the
    // empty text of Edit1 and StringGrid1 is a filler and not an expectation; Edit1 in fact starts
    // with a memo, checked above.
    struct Control {
        const char* name;
        QRect geometry;
        QString text, hint;
    } controls[] = {
        {"BtnNew", {32, 32, 75, 25}, "新規作成", "計測データファイルを参照して作成"},
        {"BtnEdit", {280, 32, 75, 25}, "編　集", "既存の符号変換構成ファイルを読み込む"},
        {"BtnSave", {32, 624, 75, 25}, "保　存", "符号変換構成ファイルを書き出す"},
        {"Button1", {280, 624, 75, 25}, "終　了", ""},
        {"CBStrain", {168, 576, 217, 17}, "ひずみゲージチャンネル符号変換", ""},
        {"Edit1", {48, 560, 113, 21}, "", "構成ファイルに対するメモを設定"},
        {"StringGrid1", {24, 112, 361, 444}, "", ""},
    };
    for (const Control& c : controls) {
        auto* w = Find<QWidget>(c.name);
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        EXPECT_EQ(w->toolTip(), c.hint) << c.name;
        // QPushButton and QCheckBox both derive from QAbstractButton, so this one cast covers the
        // four buttons and CBStrain, and gives null for the line edit and the grid.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), c.text) << c.name;
        }
    }
    struct Label {
        const char* name;
        QPoint place;
        QString text;
    } labels[] = {
        {"Label1", {64, 8}, "符号変換構成ファイル　作成・編集"},
        {"Label10", {120, 32}, "Quillon 2.0"},
        {"Label3", {16, 60}, "入力ファイル"},
        {"Label4", {16, 96}, "チャンネル数"},
        {"Label11", {216, 96}, "変換チャンネル数"},
        {"Label7", {24, 560}, "メモ"},
        {"Label2", {168, 560}, "○：＋　　●：－"},
        {"Label8", {24, 584}, "出力ファイル"},
    };
    // Only the top left corner is compared, not the size of the label.
    for (const Label& l : labels) {
        EXPECT_EQ(Find<QLabel>(l.name)->pos(), l.place) << l.name;
        EXPECT_EQ(Find<QLabel>(l.name)->text(), l.text) << l.name;
    }
    // The widths add up to 338 of the grid's 361 pixels, which leaves 23 for the frame and a
    // vertical scroll bar. Widening a column by more than the spare room would bring up the
    // horizontal scroll bar that is ruled out below.
    const int widths[] = {41, 109, 41, 39, 108};
    for (int column = 0; column < 5; ++column) EXPECT_EQ(Grid()->columnWidth(column), widths[column]);
    // Row 0 is a model row here, the first channel row and not the header.
    EXPECT_EQ(Grid()->rowHeight(0), 20);
    EXPECT_EQ(Grid()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_FALSE(Grid()->horizontalScrollBar()->isVisible()) << "the design's columns fit";
    EXPECT_EQ(Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // With tab key navigation on, Tab would move from cell to cell and not on to the next control,
    // and the tab order could not be followed through the grid by keyboard.
    EXPECT_FALSE(Grid()->tabKeyNavigation());
}

TEST_F(OpenWindow, MenuDialogsAndTabOrderAreTheDesigns) {
    QStringList menu;
    for (QAction* top : window->menuBar()->actions()) {
        // A menu is listed by the object name of its QMenu but the text of its action, while an
        // item below gives both from its action. A top action without a menu would be a null
        // dereference here, and a separator would show up as an extra entry in the list.
        menu << top->menu()->objectName() + "=" + top->text();
        for (QAction* item : top->menu()->actions()) {
            menu << item->objectName() + "=" + item->text();
            EXPECT_TRUE(item->shortcut().isEmpty());
            // Qt takes "&" in an action's text as the mark of a mnemonic, so its absence means the
            // items have no access key, just as the line above rules out shortcuts.
            EXPECT_FALSE(item->text().contains('&'));
        }
    }
    // The design's menus, with the Tools menu standing between them.
    EXPECT_EQ(menu, QStringList({"N1=ファイル", "N2=新規作成", "N3=編集", "N4=保存", "N7=終了", "N9=ツール",
                                 "N10=データに合わせる…", "N11=データと照合…", "N12=符号の確認…", "N5=ヘルプ",
                                 "N8=使い方", "N6=バージョン情報"}));

#ifdef _WIN32
    const QString all = "すべて(*.*)";  // Windows' own dialog takes "*.*" for every file
#else
    // Elsewhere "*.*" is a plain glob that misses names without a dot. Qt takes the pattern from
    // the last parentheses, so "*" does the matching and "(*.*)" is left as visible text.
    const QString all = "すべて(*.*) (*)";
#endif
    EXPECT_EQ(Dialog("OpenDialog1")->NameFilters(), QStringList({"標準形式データファイル(*.csv)", all}));
    EXPECT_EQ(Dialog("OpenDialog2")->NameFilters(), QStringList({"構成ファイル(*.txt)", all}));
    EXPECT_EQ(Dialog("SaveDialog1")->NameFilters(), Dialog("OpenDialog2")->NameFilters());

    QStringList order;
    QWidget* w = Find<QWidget>("BtnNew");
    // The focus chain is a ring that also holds widgets Tab never stops at. The loop steps one
    // widget on, then skips those that take no focus or have no name. With fewer than seven stops
    // the walk would come round to BtnNew again and the comparison would fail.
    for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || !w->objectName().size()) w = w->nextInFocusChain();
        order << w->objectName();
    }
    EXPECT_EQ(order, QStringList({"BtnNew", "BtnEdit", "StringGrid1", "Button1", "BtnSave", "Edit1", "CBStrain"}));
}

TEST_F(OpenWindow, NewTableFillsTheGridAndLabels) {
    // The four header lines are title, names, memos and units, and channels run across the
    // columns. The fifth line is measured data and adds nothing to the grid: three columns give
    // three channels.
    WriteBytes(dir / "d.csv", "title\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm," + kMu + ",kN\r\n1,2,3\r\n");
    const QString path = QString::fromStdString((dir / "d.csv").string());
    NewTable(dir / "d.csv");
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
    EXPECT_EQ(GridRows(), 4);
    EXPECT_EQ(Column(0, 1, 3), QStringList({"   1", "   2", "   3"}));
    EXPECT_EQ(Column(1, 1, 3), QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(Column(2, 1, 3), QStringList({"mm", "μ", "kN"}));
    // The mark follows the unit: only channel 2 has the μ unit, so with CBStrain checked it alone
    // gets the convert mark, and Label12 counts 1.
    EXPECT_EQ(Column(3, 1, 3), QStringList({kKeep, kConvert, kKeep}));
    EXPECT_EQ(Column(4, 1, 3), QStringList({"m1", "m2", "m3"}));
    EXPECT_EQ(LabelText("Label5"), path);
    EXPECT_EQ(LabelText("Label6"), "3");
    EXPECT_EQ(LabelText("Label12"), "1");
    EXPECT_EQ(window->ChannelCount(), 3);
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "符号変換");  // a new table leaves the memo

    // Unchecking the option changes no mark now; the next table takes it.
    Find<QCheckBox>("CBStrain")->setChecked(false);
    EXPECT_EQ(Cell(3, 2), kConvert);
    NewTable(dir / "d.csv");
    // The same file gives no convert mark this time, which shows the check box is read when a
    // table is made.
    EXPECT_EQ(Column(3, 1, 3), QStringList({kKeep, kKeep, kKeep}));
    EXPECT_EQ(LabelText("Label12"), "0");
}

TEST_F(OpenWindow, CurrentRowFollowsTheGridsRules) {
    WriteBytes(dir / "ten.csv", "t\n" + testing::Numbered("P", 10) + "\nm\nu\n");
    WriteBytes(dir / "two.csv", "t\nA,B\nm\nu\n");
    // The explicit length is needed for the NUL that makes up the names line. Built from the bare
    // literal, the string would end before it, after "t" and the line feed.
    WriteBytes(dir / "none.csv", std::string("t\n\0\nm\nu\n", 9));
    NewTable(dir / "ten.csv");
    Grid()->setCurrentIndex(Grid()->model()->index(6, 1));  // row 7
    NewTable(dir / "ten.csv");
    EXPECT_EQ(CurrentRow(), 7);  // still reached
    // Row 7 is current and the new table has two channels, so the selection can't stay and lands
    // on row 2, not back on row 1.
    NewTable(dir / "two.csv");
    EXPECT_EQ(CurrentRow(), 2);  // moved up to the last row

    // N = 0: no channel row; the header stays fixed and a double-click changes nothing.
    NewTable(dir / "none.csv");
    EXPECT_EQ(LabelText("Label6"), "0");
    EXPECT_EQ(GridRows(), 1);
    // The fixture gives 0 when the grid has no valid current index. The double-click on the header
    // then finds no row to toggle, and must leave the header text and the count alone.
    EXPECT_EQ(CurrentRow(), 0);
    DoubleClickHeader();
    EXPECT_EQ(Cell(3, 0), " 符号");
    EXPECT_EQ(LabelText("Label12"), "0");
    NewTable(dir / "ten.csv");
    EXPECT_EQ(CurrentRow(), 1);

    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\nT,2,b,u\r\nT,3,c,u\r\n");
    // Model row 8 is row 9, beyond the three channels of the file. A new table would move the
    // selection up to the last row, 3; loading a configuration puts it on row 1 instead, so the
    // two paths differ on purpose in this check.
    Grid()->setCurrentIndex(Grid()->model()->index(8, 1));
    Load(dir / "c.txt");
    EXPECT_EQ(CurrentRow(), 1);
}

// A cell shows the start of its text only. That start must hold more than the widest
// column (or the widest a column may be made) can show of any text, so the view elides a cut text as it would the whole: the
// narrowest characters code page 932 has (its single-byte ones) are checked in the
// grid's own font.
TEST_F(OpenWindow, ShownStartOfACellIsWiderThanAnyColumn) {
    QTableView* grid = Grid();
    QApplication::processEvents();  // the widest a column may be is set once the grid shows
    // Qt's own default for this maximum is far above 2000, so the assertion shows that the window
    // has set a limit. It is fatal because the comparison below means little against an unlimited
    // column.
    ASSERT_LT(grid->horizontalHeader()->maximumSectionSize(), 2000);
    int widest = 0;
    for (int column = 0; column < Document::kColumns; ++column) widest = std::max(widest, grid->columnWidth(column));
    // A column can be widened, up to this.
    widest = std::max(widest, grid->horizontalHeader()->maximumSectionSize());
    const QFontMetrics metrics(grid->font());
    // The range takes in 0x20 to 0x7E and the half-width katakana, 0xA1 to 0xDF. The bytes skipped
    // between them are a control code and values that do not stand for a printable character
    // alone, many being the first half of a double-byte one.
    for (int byte = 0x20; byte <= 0xDF; ++byte) {
        if (byte > 0x7E && byte < 0xA1) continue;
        const QString character = DecodeShiftJis(std::string(1, static_cast<char>(byte)));
        // The worst case for a width is a text made of one narrow character only, so each is
        // repeated to the full length a cell may show. If even that is wider than the widest
        // column, the view still has something to elide.
        const QString shown = character.repeated(ChannelGridModel::kMostShownCharacters);
        EXPECT_GT(metrics.horizontalAdvance(shown), widest) << "byte " << byte;
    }
}

TEST_F(OpenWindow, DoubleClicksToggleTheCurrentRow) {
    // Right after start a double-click on the header toggles row 1, which is past N.
    DoubleClickHeader();
    EXPECT_EQ(Cell(3, 1), kKeep);
    // The toggled row lies beyond the channel count of 0, so its mark changes on screen while the
    // count of converted channels stays where it was.
    EXPECT_EQ(LabelText("Label12"), "0");

    WriteBytes(dir / "d.csv", "t\nP1,P2,P3\nm\nmm,mm,mm\n");
    NewTable(dir / "d.csv");
    DoubleClickRow(2);
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(Column(3, 1, 3), QStringList({kKeep, kConvert, kKeep}));
    EXPECT_EQ(LabelText("Label12"), "1");
    DoubleClickRow(3);
    EXPECT_EQ(LabelText("Label12"), "2");
    // From here the marks go: rows 2 and 3 convert, count 2; the header click turns row 3 back,
    // count 1; the click below the rows turns it on again, count 2. Neither click hits a row, so
    // both act on the current one, which is still row 3.
    DoubleClickHeader();  // toggles row 3 again
    EXPECT_EQ(Column(3, 1, 3), QStringList({kKeep, kConvert, kKeep}));
    DoubleClickBelowRows();
    EXPECT_EQ(Cell(3, 3), kConvert);
    EXPECT_EQ(LabelText("Label12"), "2");

    // A double-click whose first click went elsewhere (to activate the window) still acts
    // on the row under the pointer.
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {},
                       Grid()->visualRect(Grid()->model()->index(0, 1)).center());
    // Row 3 was current before. The double-click has to move the selection to row 1 before it
    // toggles, or row 3 would lose its mark and the count would drop to 1 and not rise to 3.
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Cell(3, 1), kConvert);
    EXPECT_EQ(LabelText("Label12"), "3");
}

TEST_F(OpenWindow, LoadKeepsTheMemoColumnAndReplacesTheMemoBox) {
    WriteBytes(dir / "d.csv", "t\nP1,P2,P3,P4,P5\nm1,m2,m3,m4,m5\nu\n");
    // Memo 符号変換２ with a NEC duplicate (87 90) that Shift-JIS cannot give back unchanged.
    const std::string memo = "\x95\x84\x8D\x86\x87\x90";
    // Each channel line is mark, number, name and unit, where T shows as keep and C as convert.
    // The numbers 7 and 8 are odd on purpose: rows are numbered by position, so they appear as 1
    // and 2, and are saved that way.
    WriteBytes(dir / "c.txt", kTitle + "\r\n" + memo + ",rest\r\nT,7,a,u1\r\nC,8,b," + kMu + "\r\n");
    NewTable(dir / "d.csv");
    Load(dir / "c.txt");
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
    EXPECT_EQ(GridRows(), 3);
    EXPECT_EQ(Column(0, 1, 2), QStringList({"   1", "   2"}));
    EXPECT_EQ(Column(1, 1, 2), QStringList({"a", "b"}));
    EXPECT_EQ(Column(3, 1, 2), QStringList({kKeep, kConvert}));
    // A configuration line has no field for the channel memos, so the column keeps the first two
    // of the five that the data file brought in.
    EXPECT_EQ(Column(4, 1, 2), QStringList({"m1", "m2"}));
    EXPECT_EQ(LabelText("Label5"), QString::fromStdString((dir / "c.txt").string()));
    EXPECT_EQ(LabelText("Label6"), "2");
    EXPECT_EQ(LabelText("Label12"), "1");
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "符号≒");
    EXPECT_EQ(window->ChannelCount(), 2);

    // The memo's bytes go back to the file as they came.
    Save(QString::fromStdString((dir / "out.txt").string()));
    // The memo box was not edited, so the save has to use the loaded bytes; encoding the shown
    // text would change 87 90. The part after the comma in the memo line is gone.
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\n" + memo + "\r\nT,1,a,u1\r\nC,2,b," + kMu + "\r\n");
}

// The grid decodes cells as the view asks for them and keeps the last ones: whatever order
// rows are asked in, across far scrolls, toggles and a new load, each shows its own text.
TEST_F(OpenWindow, EveryCellShowsItsOwnTextWhereverTheViewAsksFirst) {
    auto config = [](int rows, const std::string& prefix) {
        std::string text = kTitle + "\r\nmemo\r\n";
        for (int k = 1; k <= rows; ++k) text += "T," + std::to_string(k) + "," + prefix + std::to_string(k) + ",u\r\n";
        return text;
    };
    WriteBytes(dir / "many.txt", config(1200, "N"));
    WriteBytes(dir / "few.txt", config(10, "F"));
    Load(dir / "many.txt");
    ASSERT_EQ(GridRows(), 1201);
    // Rows 1, 513 and 1025 lie 512 apart, as do 2 and 514. If kept cells were placed by row modulo
    // 512, these would share a place, and one not checked against its row would show a neighbour's
    // text. Going back to rows 1 and 513 asks for them after others came between.
    for (int row : {1, 513, 1025, 1, 1200, 2, 514, 513}) EXPECT_EQ(Cell(1, row), "N" + QString::number(row)) << row;
    // Model row 512 is row 513. The slot is called directly, so the row need not be scrolled into
    // view as a mouse click would require.
    Grid()->setCurrentIndex(Grid()->model()->index(512, 0));
    window->StringGrid1DblClick();
    EXPECT_EQ(Cell(3, 513), kConvert);
    // Rows 1 and 1025 must not pick up the new mark of row 513, which is read once more after
    // them.
    EXPECT_EQ(Cell(3, 1), kKeep);
    EXPECT_EQ(Cell(3, 1025), kKeep);
    EXPECT_EQ(Cell(3, 513), kConvert);

    messages.saveAnswers = {SaveAnswer::Discard};  // the flip is not saved
    Load(dir / "few.txt");
    EXPECT_EQ(GridRows(), 11);
    EXPECT_EQ(Column(1, 1, 3), QStringList({"F1", "F2", "F3"}));
    // Row 1 was already read in the first table, so this and the names above fail if cells kept
    // from the old table outlive the load.
    EXPECT_EQ(Cell(3, 1), kKeep);
}

TEST_F(OpenWindow, SaveCompletesThePathAndWritesTheTable) {
    WriteBytes(dir / "d.csv", "t\nP1,SG1\nm\nmm," + kMu + "\n");
    NewTable(dir / "d.csv");
    const QString base = QtPath(dir.path());
    std::filesystem::create_directory(dir / "my.dir");
    // ".txt" is added only if the last name has no dot. The dot in "my.dir" belongs to a folder
    // and doesn't count, while the one ending "data." does. The second byte of 表 in Shift-JIS is
    // 5C, the backslash, so splitting the path by such bytes would cut the name in two.
    struct Case {
        QString chosen, written;
    } cases[] = {
        {base + "/data", base + "/data.txt"},
        {base + "/data.csv", base + "/data.csv"},
        {base + "/my.dir/data", base + "/my.dir/data.txt"},
        {base + "/x.y表", base + "/x.y表"},
        {base + "/表data", base + "/表data.txt"},
        {base + "/data.", base + "/data."},
    };
    for (const Case& c : cases) {
        Save(c.chosen);
        EXPECT_EQ(LabelText("Label9"), QDir::toNativeSeparators(c.written));
        // The path is rebuilt from UTF-16 so that 表 survives on Windows, where a narrow string
        // would be read in the ANSI code page.
        EXPECT_EQ(ReadBytes(std::filesystem::path(c.written.toStdU16String())),
                  kTitle + "\r\n" + kMemo + "\r\nT,1,P1,mm\r\nC,2,SG1," + kMu + "\r\n")
            << c.written.toStdString();
    }
    EXPECT_TRUE(messages.errors.isEmpty());
    // The six written names all differ, so no save meets a file left by an earlier one and no
    // question is due.
    EXPECT_TRUE(messages.questions.isEmpty());
}

// The dialog hands over "data", but the file at stake is "data.txt", a name the dialog never saw
// and so could not ask about. The window has to ask after completing the name.
TEST_F(OpenWindow, SaveAsksBeforeReplacingTheCompletedName) {
    WriteBytes(dir / "d.csv", "t\nP1\nm\nmm\n");
    NewTable(dir / "d.csv");
    WriteBytes(dir / "data.txt", "precious");
    const QString chosen = QString::fromStdString((dir / "data").string());

    messages.answers = {false};
    Save(chosen);
    EXPECT_EQ(messages.questions.size(), 1);
    EXPECT_EQ(ReadBytes(dir / "data.txt"), "precious");
    EXPECT_EQ(LabelText("Label9"), "");

    messages.answers = {true};
    Save(chosen);
    EXPECT_EQ(messages.questions.size(), 2);
    // The first 12 bytes are the title, which shows that the old content was replaced from the
    // start of the file.
    EXPECT_EQ(ReadBytes(dir / "data.txt").substr(0, 12), kTitle);
    EXPECT_EQ(LabelText("Label9"), QDir::toNativeSeparators(chosen + ".txt"));
}

// A check that follows links reports a dangling link as a missing file. The save would then write
// through it and create the link's target without a question, which the last line rules out.
TEST_F(OpenWindow, SaveAsksBeforeFollowingADanglingLinkOfTheCompletedName) {
    WriteBytes(dir / "d.csv", "t\nP1\nm\nmm\n");
    NewTable(dir / "d.csv");
    // With the error code overload a refused link is reported here and not thrown, so the test can
    // skip.
    std::error_code noLinks;
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "data.txt", noLinks);
    if (noLinks) GTEST_SKIP() << "this user cannot make symbolic links here (Wine cannot; Windows asks a privilege)";
    messages.answers = {false};
    Save(QString::fromStdString((dir / "data").string()));
    EXPECT_EQ(messages.questions.size(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
}

TEST_F(OpenWindow, TypedMemosAreEncodedOrRefused) {
    auto* memo = Find<QLineEdit>("Edit1");
    struct Case {
        QString typed;
        std::string written;  // empty: refused
    } cases[] = {
        {"ひずみ〜−", "\x82\xD0\x82\xB8\x82\xDD\x81\x60\x81\x7C"},
        {"ok", "ok"},
        {"a€b", ""},
        {"😀", ""},
        {QString("a") + QChar(0x1A), ""},
        {"a\nb", ""},
        {QString("a") + QChar(0xD800) + "b", ""},  // a lone surrogate, as a paste can bring
        {QString("a") + QChar(0xDC00), ""},
        {QString("a") + QChar(0xFEFF) + "b", ""},
    };
    for (const Case& c : cases) {
        // The file from an earlier case would make the check for a missing file fail in a refused
        // one.
        std::filesystem::remove(dir / "m.txt");
        memo->clear();
        // A key press emits textEdited, which setText does not, so the box counts as edited by the
        // user. setText then brings in text that key clicks could hardly type, such as a line feed
        // or half a surrogate pair.
        QTest::keyClicks(memo, "x");  // an edit by the user
        memo->setText(c.typed);
        messages.errors.clear();
        Save(QString::fromStdString((dir / "m.txt").string()));
        if (c.written.empty()) {
            // Fatal, because the first error is read below.
            ASSERT_EQ(messages.errors.size(), 1) << c.typed.toStdString();
            EXPECT_FALSE(std::filesystem::exists(dir / "m.txt"));
            // The message names the refused character: the one after "a", or the first.
            const QList<uint> codes = c.typed.toUcs4();
            // The two ways differ for surrogates. toUcs4 joins the pair of 😀 into 1F600, but would
            // replace a lone one, so after "a" the raw UTF-16 unit is taken: "a€b" gives 20AC and
            // the lone surrogate D800.
            const uint refused = c.typed.startsWith('a') ? c.typed.at(1).unicode() : codes.value(0);
            const QString code = QString::number(refused, 16).toUpper().rightJustified(4, QLatin1Char('0'));
            // Control characters are left out, since their message need not use the U+ form; the
            // next test finds a line feed named as LF.
            if (refused > 0x1F) {
                EXPECT_TRUE(messages.errors[0].contains("U+" + code)) << messages.errors[0].toStdString();
            }
        } else {
            EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
            // No table was opened, so the file holds the title and memo lines and no channel line.
            EXPECT_EQ(ReadBytes(dir / "m.txt"), kTitle + "\r\n" + c.written + "\r\n");
        }
    }
}

TEST_F(OpenWindow, AMemoIsCheckedBeforeTheSaveDialogOpens) {
    auto* memo = Find<QLineEdit>("Edit1");
    QTest::keyClicks(memo, "x");
    memo->setText("a\nb");
    // A cancelled dialog ends a save without an error. The one error expected below can therefore
    // only come from a memo check made before the dialog's answer counts.
    Dialog("SaveDialog1")->SetNextAnswer(std::nullopt);  // the user would cancel the dialog
    Click("BtnSave");
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].contains("LF"));
}

TEST_F(OpenWindow, TheLongestMemoIsNeitherShownNorSavedCutAndALongerOneIsRefused) {
    // The longest memo line a load takes: the cap with the CR a save writes.
    const std::string memo(kMaxConfigLineBytes - 1, 'm');
    // With LF line ends only, the file saves back whole just the same.
    WriteBytes(dir / "lf.txt", kTitle + "\n" + memo + "\nT,1,a,u\n");
    Load(dir / "lf.txt");
    Save(QString::fromStdString((dir / "lf-saved.txt").string()));
    // The line ends come out as CR LF although they were read as LF. The added CR is why the memo
    // may be at most one byte below the cap.
    EXPECT_EQ(ReadBytes(dir / "lf-saved.txt"), kTitle + "\r\n" + memo + "\r\nT,1,a,u\r\n");
    WriteBytes(dir / "c.txt", kTitle + "\r\n" + memo + "\r\nT,1,a,u\r\n");
    Load(dir / "c.txt");
    auto* box = Find<QLineEdit>("Edit1");
    // The memo is plain ASCII, one character for each byte, so the sizes can be compared directly.
    // QLineEdit cuts text at its maxLength, and a limit set too low would show here.
    EXPECT_EQ(box->text().size(), static_cast<qsizetype>(memo.size()));
    Save(QString::fromStdString((dir / "same.txt").string()));
    EXPECT_EQ(ReadBytes(dir / "same.txt"), kTitle + "\r\n" + memo + "\r\nT,1,a,u\r\n");
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();

    // One byte more would make a file the program cannot read back: refused, nothing written.
    box->setFocus();
    // Moves the cursor to the end without selecting, so the typed letter is appended and replaces
    // nothing.
    box->end(false);
    QTest::keyClicks(box, "e");
    Save(QString::fromStdString((dir / "longer.txt").string()));
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].contains(QString::number(kMaxConfigLineBytes - 1)))
        << messages.errors[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "longer.txt"));

    // Edited back within the limit, it is saved as typed.
    QTest::keyClick(box, Qt::Key_Backspace);
    // The first backspace removes the "e", the second one "m", and a new "e" brings the memo back
    // to exactly the longest length. Since all its characters are alike, dropping the first in the
    // expected text equals dropping the last.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, "e");
    Save(QString::fromStdString((dir / "edited.txt").string()));
    EXPECT_EQ(ReadBytes(dir / "edited.txt"), kTitle + "\r\n" + memo.substr(1) + "e\r\nT,1,a,u\r\n");
    // The errors were not cleared, so this one is still the refusal from before and the last save
    // added none.
    EXPECT_EQ(messages.errors.size(), 1);
}

TEST_F(OpenWindow, RefusedFilesAndCancelsChangeNothing) {
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm1,m2\nmm," + kMu + "\n");
    NewTable(dir / "d.csv");
    Save(QString::fromStdString((dir / "ok.txt").string()));
    // The flip comes after the save, so the table differs from its file. The state recorded next
    // then includes both a saved path in Label9 and a change that a refused file must not lose.
    DoubleClickRow(1);
    const QStringList before = VisibleState();

    std::string wide = "t\n";
    // Counting from 0 to 120 gives 121 names, one more than the 120 the message has to mention.
    for (int i = 0; i <= 120; ++i) wide += "P,";
    WriteBytes(dir / "short.csv", "t\nP1\n");
    WriteBytes(dir / "wide.csv", wide + "\nm\nu\n");
    WriteBytes(dir / "short.txt", kTitle + "\r\n");
    std::filesystem::create_directory(dir / "folder");
    // This folder already has the extension, so the save aims at the folder itself and not at a
    // completed name beside it.
    std::filesystem::create_directory(dir / "folder.txt");
    struct Refused {
        const char* dialog;
        std::filesystem::path path;
        QString says;
    };
    std::vector<Refused> refused = {
        {"OpenDialog1", dir / "missing.csv", "見つかりません"},
        {"OpenDialog1", dir / "folder", "通常のファイル"},
        {"OpenDialog1", dir / "short.csv", "4行"},
        {"OpenDialog1", dir / "wide.csv", "120"},
        {"OpenDialog2", dir / "missing.txt", "開けません"},
        {"OpenDialog2", dir / "short.txt", "2行"},
        {"SaveDialog1", dir / "folder.txt", "保存できません"},
        {"SaveDialog1", dir / "no" / "x.txt", "保存できません"},
    };
    // A link loop where this user can make symbolic links (Wine cannot; Windows asks a
    // privilege).
    std::error_code noLinks;
    // The link names itself, relative to its own folder, so following it never arrives at a file.
    std::filesystem::create_symlink("loop.txt", dir / "loop.txt", noLinks);
    if (!noLinks) refused.push_back({"SaveDialog1", dir / "loop.txt", "循環"});
    for (const Refused& r : refused) {
        messages.errors.clear();
        // Set anew in each round, so an answer left unused by one case is replaced and not carried
        // into the next.
        messages.saveAnswers = {SaveAnswer::Discard};  // the flip is not saved
        Dialog(r.dialog)->SetNextAnswer(QString::fromStdString(r.path.string()));
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not text.
        Click(r.dialog == std::string("OpenDialog1")   ? "BtnNew"
              : r.dialog == std::string("OpenDialog2") ? "BtnEdit"
                                                       : "BtnSave");
        ASSERT_EQ(messages.errors.size(), 1) << r.path;
        EXPECT_TRUE(messages.errors[0].contains(r.says)) << messages.errors[0].toStdString();
        EXPECT_TRUE(messages.errors[0].contains(QString::fromStdString(r.path.string())));
        EXPECT_EQ(VisibleState(), before) << r.path;
    }
    for (const char* dialog : {"OpenDialog1", "OpenDialog2", "SaveDialog1"}) {
        messages.saveAnswers = {SaveAnswer::Discard};
        Dialog(dialog)->SetNextAnswer(std::nullopt);
        Click(dialog == std::string("OpenDialog1")   ? "BtnNew"
              : dialog == std::string("OpenDialog2") ? "BtnEdit"
                                                     : "BtnSave");
        EXPECT_EQ(VisibleState(), before) << dialog;
    }
    // A cancelled new table keeps N, so a save still writes the rows on screen.
    Save(QString::fromStdString((dir / "again.txt").string()));
    // Channel 1 is written as C although its unit is mm: the flip made before the refusals and
    // cancels is still there.
    EXPECT_EQ(ReadBytes(dir / "again.txt"), ReadBytes(dir / "ok.txt").substr(0, 0) + kTitle + "\r\n" + kMemo +
                                                "\r\nC,1,P1,mm\r\nC,2,P2," + kMu + "\r\n");
}

TEST_F(OpenWindow, MenuItemsDoWhatTheirButtonsDo) {
    WriteBytes(dir / "d.csv", "t\nP1\nm\nmm\n");
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nC,1,a,u\r\nC,2,b,u\r\n");
    Dialog("OpenDialog1")->SetNextAnswer(QString::fromStdString((dir / "d.csv").string()));
    // Triggering the action runs what is connected to the menu item without opening the menu. The
    // dialogs are the same ones the buttons use, so answers are queued in the same way.
    Find<QAction>("N2")->trigger();
    EXPECT_EQ(LabelText("Label6"), "1");
    Dialog("OpenDialog2")->SetNextAnswer(QString::fromStdString((dir / "c.txt").string()));
    Find<QAction>("N3")->trigger();
    EXPECT_EQ(LabelText("Label6"), "2");
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "memo");
    Dialog("SaveDialog1")->SetNextAnswer(QString::fromStdString((dir / "out").string()));
    Find<QAction>("N4")->trigger();
    EXPECT_EQ(ReadBytes(dir / "out.txt"), kTitle + "\r\nmemo\r\nC,1,a,u\r\nC,2,b,u\r\n");

    Find<QAction>("N7")->trigger();
    EXPECT_FALSE(window->isVisible());
    // Closing only hides the window here, as the fixture still owns it, so it can be shown again
    // to try the button as the second way out.
    window->show();
    Click("Button1");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(OpenWindow, EveryTextIsInTheFontItIsShownIn) {
    auto check = [](const QString& text, const QFont& font, const QString& where) {
        const QFontMetrics metrics(font);
        for (QChar c : text) {
            // Ordinary spaces need no visible glyph. The ideographic space U+3000 is still
            // checked, since the design's captions use it for spacing and a font without it could
            // draw a box.
            if (c.isSpace() && c.unicode() != 0x3000) continue;
            EXPECT_TRUE(metrics.inFont(c)) << where.toStdString() << ": U+" << std::hex << c.unicode() << " in "
                                           << QFontInfo(font).family().toStdString();
        }
    };
    const QFont form = Find<QWidget>("ClientArea")->font();
    // QFontInfo reports the font really in use, where QFont would only repeat the family asked
    // for. A font missing on the system therefore fails here and isn't hidden by a substitute.
    EXPECT_TRUE(QFontInfo(form).family().contains("IPA")) << QFontInfo(form).family().toStdString();
    // The search goes through all descendants, so controls nested in the client area are reached
    // as well.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w)) check(l->text(), l->font(), l->objectName());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b->text(), b->font(), b->objectName());
        if (auto* e = qobject_cast<QLineEdit*>(w)) check(e->text(), e->font(), e->objectName());
        check(w->toolTip(), QToolTip::font(), w->objectName() + " hint");
    }
    // The menu bar and its menus are drawn in the desktop's menu font, which is the
    // desktop's to choose (DesktopTest checks that they use it); their texts are checked in
    // the design's font as a stand-in for a Japanese desktop font.
    for (QAction* top : window->menuBar()->actions()) {
        check(top->text(), form, "menu");
        for (QAction* item : top->menu()->actions()) check(item->text(), form, item->objectName());
    }
    for (int column = 0; column < 5; ++column) check(Cell(column, 0), Grid()->horizontalHeader()->font(), "header");
    // Cell texts come from the user's files, so just the two marks and the μ sign stand for them.
    check(kKeep + kConvert + "μ", Grid()->font(), "cells");
    check("Quillon 2.0", QApplication::font(), "error box");
}

}  // namespace
}  // namespace quillon

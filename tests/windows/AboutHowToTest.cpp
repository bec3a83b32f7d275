// The About and How-to windows, through the real widgets: how they are built, shown, closed
// and placed, the guide text, the fonts their texts are drawn in, and the program icon.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QWindow>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

#include "ProgramIcon.h"
#include "ShowWindow.h"
#include "UAbout.h"
#include "UHowto.h"
#include "VclStyle.h"

// Readable failure messages for the Qt values compared below.
static void PrintTo(const QPoint& p, std::ostream* out) { *out << "(" << p.x() << ", " << p.y() << ")"; }
// These overloads stay in the global namespace, where the Qt classes are: gtest looks for PrintTo
// in the namespace of the argument's type and would not find them inside quillon.
static void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << " x " << s.height(); }
static void PrintTo(const QRect& r, std::ostream* out) {
    *out << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}
// The quotes make an empty text, or a blank at either end, visible in a failure message.
static void PrintTo(const QString& s, std::ostream* out) { *out << '"' << s.toStdString() << '"'; }

namespace quillon {
namespace {

// The guide as it must read, line for line.
const char* const kGuide = R"(　　
　　計測データ符号変換構成ファイル作成・編集

　　　　 Quillon Ver 2.0 (2007/09/09)


----------------------------------------------------

１．概要
　変位計測などにおいて，センサーの取り付け方によって出力符
号が想定した座標系の正負と合致しないことがある．このような
場合，座標系の符号と合致させるために，出力符号を変換する必
要が生じる．Vantelは，定められた書式の符号変換構成ファ
イルを用いて計測データの符号変換を実行することができるが，
Quillonは，この符号変換構成ファイルを所定の形式で容易に
作成することを可能としたものである．

２．使い方
　新規に作成する場合は，「新規作成」ボタンを押し，
Orreryの標準形式データファイルを読み込む．
　既存の符号変換構成ファイルを修正する場合は，「編集」ボタ
ンを押し，該当する符号変換構成ファイルを読み込む．
　いずれの場合も，計測チャンネル順に計測点名称，計測単位，
符号，メモが示される．
　新規作成の場合は，仮の符号として全チャンネルに正負号が設
定される．
　チャンネルリス上で符号を変換したいチャンネルの行をダブル
クリックすれば，そのチャンネルの符号が反転されて示される．
  （○と●が交互に入れ替わる）
　○はそのチャンネルの符号はそのままで変換せず，●はそのチ
ャンネルの符号を変換させることを意味している．
　「メモ」の欄に記載された文字は構成ファイルの２行目にメモ
として書き込まれる．

　「保存」ボタンでファイル名を設定して符号変換構成ファイル
を作成する．

[注意]
　Ver2.0では，起動時に「ひずみゲージチャンネル符号変換」に
チェックが入っており，ひずみ計測チャンネル（計測単位がμで
表されるチャンネル）の符号を全て変更するようにしています．
ひずみ計測チャンネルの符号を個々に設定する場合は，このチェ
ックをはずしてください．

　Vantelで計測データと作成した符号変換構成ファイルを用
いて，設定された座標系の正負に合致した修正計測データファイ
ルを作成する．

----------------------------------------------------

更新履歴
2007/01/27　Ver1.0のリリース
2007/09/09　Ver2.0
　　　　　　　　　ひずみゲージ計測チャンネルの符号を変換す
　　　　　　　　　るようにしました．)";

// Searches the whole tree below the window, and the child must match in both type and name. A miss
// is reported by name, but the test goes on and the caller gets null.
template <typename T>
T* Find(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Runs the event loop until the condition holds, and gives false after five seconds. Focus, moves
// and minimizing are answered by the window system as events, so a plain check right after the
// request could come too early.
bool WaitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

// Hidden windows are counted as well, so a second copy that was made but not shown is still
// noticed.
int TopLevelsNamed(const QString& name) {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) ++count;
    return count;
}

// As at start-up: a main window on the screen, then the two windows, created hidden.
class HelpWindows : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so a window's remembered place or typed text does
    // not carry over to the next one.
    HelpWindows() {
        main->setWindowTitle(QStringLiteral("main"));
        main->resize(403, 660);
        main->move(30, 20);
        main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        about = std::make_unique<TAbout>();
        howTo = std::make_unique<THowTo>();
    }

    // Goes through the program's own ShowModeless, then waits until the window is really on the
    // screen; key presses, grabbed pixels and frame positions depend on that.
    void Show(QWidget* window) {
        ShowModeless(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // Gives the focus back to the main window, as a click on it would.
    void ActivateMain() {
        // Activation is only a request to the window system, hence the wait. Tests use this to
        // make sure another window is in front before they ask for one to be raised.
        main->activateWindow();
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == main.get(); }));
    }
    // The key goes where the keyboard would send it: the focused control of the window.
    static void Key(QWidget* window, Qt::Key key) {
        // With no focused control the window itself gets the key.
        QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
        QTest::keyClick(target, key);
    }
    QPlainTextEdit* Memo() { return Find<QPlainTextEdit>(howTo.get(), "Memo1"); }

    // Made before the constructor's body runs and, being declared first, destroyed after the two
    // help windows.
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    std::unique_ptr<TAbout> about;
    std::unique_ptr<THowTo> howTo;
};

// Checks the state straight after construction, before anything has been shown.
TEST_F(HelpWindows, BothAreCreatedHiddenAsTopLevelWindows) {
    // The casts give the list one element type, as the two classes differ.
    for (QWidget* window : {static_cast<QWidget*>(about.get()), static_cast<QWidget*>(howTo.get())}) {
        EXPECT_TRUE(window->isWindow()) << window->objectName().toStdString();
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
        // Closing must only hide the window: the unique_ptr owns it, and a window that deleted
        // itself on closing would be deleted a second time.
        EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    }
    EXPECT_EQ(about->objectName(), "About");
    EXPECT_EQ(about->windowTitle(), "バージョン情報");
    EXPECT_EQ(howTo->objectName(), "HowTo");
    EXPECT_EQ(howTo->windowTitle(), " 使い方");
    // A QDialog would bring its own handling of Escape and Enter.
    EXPECT_EQ(qobject_cast<QDialog*>(howTo.get()), nullptr) << "the How-to window is a plain window";
}

// The window is not shown here, so sizes, places and fonts must all be set by the constructor.
TEST_F(HelpWindows, AboutWindowIsBuiltAsDesigned) {
    EXPECT_EQ(about->size(), QSize(298, 213));
    EXPECT_EQ(about->minimumSize(), about->maximumSize()) << "a dialog frame cannot be resized";
    EXPECT_EQ(about->palette().color(QPalette::Window), clGradientActiveCaption);
    // The window's own font is 12 pixels while its labels below are 13 and bold, so the labels
    // must set their font and not inherit it.
    EXPECT_EQ(about->font().pixelSize(), 12);
    // Compared with the family DesignFont finds, not with a fixed name, because the installed
    // fonts differ from system to system.
    EXPECT_EQ(about->font().family(), DesignFont(kMsPGothic, 13, false).family());

    auto* panel = Find<QWidget>(about.get(), "Panel1");
    EXPECT_EQ(panel->geometry(), QRect(8, 8, 281, 161));
    auto* icon = Find<QLabel>(panel, "ProgramIcon");
    EXPECT_EQ(icon->geometry(), QRect(8, 8, 32, 32));
    EXPECT_TRUE(icon->hasScaledContents());
    // Compares the pictures pixel by pixel, so the label must show the emblem itself.
    EXPECT_EQ(icon->pixmap().toImage(), ProgramEmblem().toImage());

    // A null text means that the wording is not fixed; the label must then only hold one non-empty
    // line.
    struct Text { const char* name; QPoint place; QString text; };
    const Text texts[] = {
        {"ProductName", {49, 16}, QStringLiteral("計測データ符号変換構成ファイル編集")},
        {"Version", {88, 40}, QStringLiteral("Quillon Ver 2.0")},
        {"Label1", {104, 64}, QStringLiteral("2007/09/09")},
        {"Copyright", {43, 87}, QString()},
    };
    // The panel is 281 x 161, so this leaves 277 x 157 starting at (2, 2).
    const QRect inside = panel->rect().adjusted(2, 2, -2, -2);  // within the two bevels
    for (const Text& expected : texts) {
        auto* label = Find<QLabel>(panel, expected.name);
        EXPECT_EQ(label->pos(), expected.place) << expected.name;
        // isNull tells "not fixed" from an expected empty text, which isEmpty could not.
        if (!expected.text.isNull()) {
            EXPECT_EQ(label->text(), expected.text) << expected.name;
        }
        EXPECT_FALSE(label->text().isEmpty()) << expected.name;
        EXPECT_FALSE(label->text().contains(QLatin1Char('\n'))) << expected.name;
        EXPECT_EQ(label->font().family(), DesignFont(kMsPGothic, 13, false).family()) << expected.name;
        EXPECT_EQ(label->font().pixelSize(), 13) << expected.name;
        EXPECT_TRUE(label->font().bold()) << expected.name;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), clTeal) << expected.name;
        // The label is as wide as its text, and the whole text lies on the panel.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << expected.name;
        EXPECT_TRUE(inside.contains(label->geometry())) << expected.name;
    }

    auto* ok = Find<QPushButton>(about.get(), "OKButton");
    EXPECT_EQ(ok->geometry(), QRect(111, 180, 75, 25));
    EXPECT_EQ(ok->text(), "OK");
    // The default button is what Enter presses in a dialog, which the closing test relies on.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(about->findChildren<QPushButton*>().size(), 1) << "there is no cancel button";
}

// Draws the real panel into an image and samples single pixels on each bevel line, at the corners
// and just inside.
TEST_F(HelpWindows, Panel1HasALoweredOuterAndARaisedInnerBevel) {
    Show(about.get());
    auto* panel = Find<QWidget>(about.get(), "Panel1");
    const QImage image = panel->grab().toImage();
    // The coordinates below hold only at one image pixel per widget pixel. On a scaled display the
    // grabbed image is larger and the test stops here.
    ASSERT_EQ(image.size(), QSize(281, 161));
    // The last column and the last row of the 281 x 161 image.
    const int r = 280, b = 160;
    struct Pixel { int x, y; QColor color; };
    // The corners show which side is drawn over the other: at the top right and bottom left, where
    // two sides meet, the colour of the right and bottom sides wins, in the outer bevel and in the
    // inner one.
    const Pixel pixels[] = {
        // outer, lowered: shadow at the top and the left, highlight at the right and bottom
        {0, 0, clBtnShadow}, {r - 1, 0, clBtnShadow}, {0, b - 1, clBtnShadow},
        {r, 0, clBtnHighlight}, {r, b, clBtnHighlight}, {0, b, clBtnHighlight}, {140, b, clBtnHighlight},
        // inner, raised: highlight at the top and the left, shadow at the right and bottom
        {1, 1, clBtnHighlight}, {r - 2, 1, clBtnHighlight}, {1, b - 2, clBtnHighlight},
        {r - 1, 1, clBtnShadow}, {r - 1, b - 1, clBtnShadow}, {1, b - 1, clBtnShadow},
        // the rest in the form's colour
        {2, 2, clGradientActiveCaption}, {r - 2, b - 2, clGradientActiveCaption}, {200, 150, clGradientActiveCaption},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST_F(HelpWindows, HowToWindowIsBuiltAsDesigned) {
    // Equal limits would fix the size, as they do for the About window.
    EXPECT_NE(howTo->minimumSize(), howTo->maximumSize()) << "a sizeable frame";
    EXPECT_EQ(howTo->size(), QSize(488, 542)) << "the client area of a 496 x 569 window";
    EXPECT_EQ(howTo->palette().color(QPalette::Window), clSkyBlue);

    struct Title { const char* name; QPoint place; QString text; };
    // Both titles share font, colour and size; at 21 pixels they are larger than the 13 of the
    // guide.
    for (const Title& expected : {Title{"Label1", {24, 8}, QStringLiteral("計測データ符号変換構成ファイル作成・編集")},
                                  Title{"Label2", {24, 32}, QStringLiteral("Quillon")}}) {
        auto* label = Find<QLabel>(howTo.get(), expected.name);
        EXPECT_EQ(label->pos(), expected.place) << expected.name;
        EXPECT_EQ(label->text(), expected.text) << expected.name;
        EXPECT_EQ(label->font().family(), DesignFont(kMsPGothic, 13, false).family()) << expected.name;
        EXPECT_EQ(label->font().pixelSize(), 21) << expected.name;
        EXPECT_TRUE(label->font().bold()) << expected.name;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), clNavy) << expected.name;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << expected.name;
    }

    QPlainTextEdit* memo = Memo();
    EXPECT_EQ(memo->geometry(), QRect(24, 64, 441, 433));
    EXPECT_EQ(memo->font().family(), DesignFont(kMsGothic, 13, false).family());
    // The design's 13 pixels wherever the guide's lines fit at that size (smaller only
    // where the font draws wider: see below).
    if (QFontMetrics(DesignFont(kMsGothic, 13, true)).horizontalAdvance(QString(30, QChar(0x3000))) <= 390) {
        // Thirty full-width blanks at 13 pixels each make 30 x 13 = 390, so a font whose
        // full-width characters are as wide as its pixel size just meets the limit. For a wider
        // font the size is left open here, and the line-break test checks the result.
        EXPECT_EQ(memo->font().pixelSize(), 13);
    }
    EXPECT_TRUE(memo->font().bold());
    // The guide can be typed into, and the text typed must survive closing; a later test does just
    // that.
    EXPECT_FALSE(memo->isReadOnly());
    // Long lines wrap at the box's edge, so the horizontal bar can stay off without hiding text.
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(HelpWindows, GuideHoldsTheFiftyFiveLinesExactly) {
    // The literal is read as UTF-8, so this source must be stored and compiled that way. The guide
    // starts right after the opening parenthesis; a line break there would add an empty first
    // line.
    const QStringList expected = QString::fromUtf8(kGuide).split(QLatin1Char('\n'));
    ASSERT_EQ(expected.size(), 55);
    const QStringList shown = Memo()->toPlainText().split(QLatin1Char('\n'));
    // Stops the test on a wrong count, since the loop below indexes both lists up to 54.
    ASSERT_EQ(shown.size(), 55);
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(shown[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    // The slips of the original text are kept, not corrected.
    EXPECT_EQ(shown[3].left(5), QStringLiteral("　　　　 "));
    EXPECT_TRUE(shown[26].contains(QStringLiteral("チャンネルリス上")));
    EXPECT_TRUE(shown[28].startsWith(QStringLiteral("  （")));
}

// Every line of the guide ends where the guide ends it, whatever font draws it: none is
// wrapped in the middle. Where the font draws wider than the design's (under Wine, a bold
// the system makes), it is taken down in size until the longest line fits.
TEST_F(HelpWindows, GuideKeepsItsLineBreaksWhateverTheFontsWidth) {
    // 13 tests the window as it is built; 15 and 17 stand in for wider fonts. At 17 pixels a line
    // of 29 full-width characters needs 29 x 17 = 493, more than the box's 441, so without the
    // fitting it would wrap.
    for (const int designPixels : {13, 15, 17}) {
        SCOPED_TRACE(designPixels);
        // A new window for each size, so that one fitting does not start from the result of the
        // last.
        THowTo window;
        auto* memo = Find<QPlainTextEdit>(&window, "Memo1");
        if (designPixels != 13) {
            // As a font that draws wider than the design's would: the same fitting, from a
            // larger start.
            QFont wide = memo->font();
            wide.setPixelSize(designPixels);
            memo->setFont(wide);
            // Works on the font the memo has now, so the larger size must be set first.
            THowTo::FitGuideFont(memo);
        }
        Show(&window);
        // Lets pending layout work finish before the lines are counted.
        QApplication::processEvents();
        // A block is one line of the guide, and its layout holds the screen lines it was broken
        // into, so a count above one means it was wrapped.
        for (QTextBlock block = memo->document()->firstBlock(); block.isValid(); block = block.next())
            EXPECT_LE(block.layout()->lineCount(), 1) << "line " << block.blockNumber() + 1 << " wrapped: "
                                                      << block.text().toStdString();
        window.close();
    }
}

TEST_F(HelpWindows, GuideWrapsAtTheBoxWidthWithoutAHorizontalScrollBar) {
    Show(howTo.get());
    QPlainTextEdit* memo = Memo();
    memo->setPlainText(QString(200, QChar(0x7B26)));  // 符, far wider than the box
    QApplication::processEvents();
    // At 13 pixels the text is 200 x 13 = 2600 wide, at least six lines in a box of 441. Asking
    // only for more than two leaves room for a font that was taken down in size.
    EXPECT_GT(memo->document()->firstBlock().layout()->lineCount(), 2) << "one long line is wrapped over several";
    EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
}

// Takes each window from hidden to shown, then behind the main window, then to the front again,
// and counts its copies at the end.
TEST_F(HelpWindows, ShowingTwiceGivesOneWindowAndBringsItToTheFront) {
    for (QWidget* window : {static_cast<QWidget*>(about.get()), static_cast<QWidget*>(howTo.get())}) {
        const std::string name = window->objectName().toStdString();
        Show(window);
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window; })) << name;
        // Without this the window would still be active and the second call would prove nothing.
        ActivateMain();
        ShowModeless(window);  // already visible: comes to the front, no second copy
        EXPECT_TRUE(window->isVisible()) << name;
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window; })) << name;
        EXPECT_EQ(TopLevelsNamed(window->objectName()), 1) << name;
        // Puts the main window in front again, so the next window in the loop does not start from
        // this one.
        ActivateMain();
    }
}

TEST_F(HelpWindows, ShowingAMinimizedWindowRestoresIt) {
    Show(howTo.get());
    howTo->showMinimized();
    // The window must really be minimized first, or the check after the restore would pass without
    // testing anything.
    ASSERT_TRUE(WaitUntil([&] { return howTo->isMinimized(); }));
    ShowModeless(howTo.get());
    EXPECT_TRUE(WaitUntil([&] { return !howTo->isMinimized() && howTo->isVisible(); }));
}

// Each way of closing gets its own Show, since the one before has hidden the window.
TEST_F(HelpWindows, AboutClosesOnEnterOkAndTheCloseBoxButNotOnEscape) {
    // A QPointer turns null when its object is destroyed, so the comparison at the end shows that
    // the same window lived through every close.
    QPointer<TAbout> window = about.get();
    Show(about.get());
    Key(about.get(), Qt::Key_Escape);
    // Gives a close that was only queued the chance to happen before the window is checked.
    QApplication::processEvents();
    EXPECT_TRUE(about->isVisible()) << "Escape does nothing";

    // Qt has two codes, Key_Return for the main keyboard and Key_Enter for the keypad, and both
    // must work. keyClick delivers the key before it returns, so no wait is needed.
    Key(about.get(), Qt::Key_Return);
    EXPECT_FALSE(about->isVisible()) << "Enter presses OK";

    Show(about.get());
    Key(about.get(), Qt::Key_Enter);
    EXPECT_FALSE(about->isVisible()) << "the keypad's Enter presses OK too";

    Show(about.get());
    QTest::mouseClick(Find<QPushButton>(about.get(), "OKButton"), Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());

    Show(about.get());
    // Closes the native window, as the window system does, and not the widget directly. The handle
    // is there because the window has been shown.
    about->windowHandle()->close();  // the frame's close box
    EXPECT_FALSE(about->isVisible());

    Show(about.get());  // and it comes back each time, the same window
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(window.data(), about.get());
    EXPECT_EQ(TopLevelsNamed(QStringLiteral("About")), 1);
}

TEST_F(HelpWindows, AboutOpensCentredTheFirstTimeThenWhereItWasLeft) {
    Show(about.get());
    const QRect screen = about->screen()->geometry();
    const QRect frame = about->frameGeometry();
    // The frame is centred, title bar included, and not the client area. No screen offset is
    // added, so this holds for a screen whose corner is at (0, 0).
    EXPECT_EQ(frame.topLeft(), QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2));

    // Closed and shown again without a move: the same place.
    about->close();
    Show(about.get());
    EXPECT_EQ(about->frameGeometry().topLeft(), frame.topLeft());

    // The user drags it elsewhere (a move of the native window, as the window manager makes).
    about->windowHandle()->setFramePosition(QPoint(13, 27));
    // The widget learns of the move through an event. Closing before that could keep the old
    // place, so the test stops if the move never arrives.
    ASSERT_TRUE(WaitUntil([&] { return about->pos() == QPoint(13, 27); }));
    about->close();
    Show(about.get());
    // The two coordinates differ so that a mix-up of x and y would show.
    EXPECT_EQ(about->pos(), QPoint(13, 27)) << "not centred again";
}

// Tests the arithmetic alone, without a window, so it can use screens the machine does not have.
TEST(CentredOnScreen, HalfTheFreeSpaceFromTheScreensCornerNeverBelowZero) {
    struct Case { QRect screen; QSize window; QPoint expected; };
    // First row: (1024 - 304) / 2 = 360 and (768 - 240) / 2 = 264. In the third row the free width
    // is 800 - 1000 = -200, whose half would put the window off the left edge, so 0 is used. On
    // the second screen its corner is added: 1920 + (1280 - 304) / 2 = 2408.
    const Case cases[] = {
        {{0, 0, 1024, 768}, {304, 240}, {360, 264}},
        {{0, 0, 1025, 769}, {304, 240}, {360, 264}},     // halves are rounded down
        {{0, 0, 800, 600}, {1000, 240}, {0, 180}},       // wider than the screen
        {{0, 0, 800, 600}, {304, 700}, {248, 0}},        // taller than the screen
        {{1920, 0, 1280, 1024}, {304, 240}, {2408, 392}},  // a second screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredOnScreen(c.screen, c.window), c.expected)
            << c.screen.x() << "," << c.screen.width() << "x" << c.screen.height();
}

TEST_F(HelpWindows, HowToOpensAtItsDesignPlaceThenWhereItWasLeft) {
    Show(howTo.get());
    // For a top-level window pos() is the corner of the frame, while size() below leaves the frame
    // out.
    EXPECT_EQ(howTo->pos(), QPoint(617, 345));
    EXPECT_EQ(howTo->size(), QSize(488, 542));
    howTo->windowHandle()->setFramePosition(QPoint(40, 50));
    // As for the About window, the move must have reached the widget before it is closed.
    ASSERT_TRUE(WaitUntil([&] { return howTo->pos() == QPoint(40, 50); }));
    howTo->close();
    EXPECT_FALSE(howTo->isVisible());
    Show(howTo.get());
    EXPECT_EQ(howTo->pos(), QPoint(40, 50));
}

// Showing the window again must not load the guide afresh: the text lives in the hidden memo
// between showings.
TEST_F(HelpWindows, TextTypedIntoTheGuideSurvivesClosingAndShowingAgain) {
    Show(howTo.get());
    QPlainTextEdit* memo = Memo();
    const QString before = memo->toPlainText();
    memo->setFocus();
    // The typed text must follow the last line; a cursor at the start would put it in front of the
    // guide.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("memo"));
    const QString typed = before + QStringLiteral("\nmemo");
    // Makes sure the typing itself worked before closing and showing are judged.
    ASSERT_EQ(memo->toPlainText(), typed);

    howTo->close();
    EXPECT_FALSE(howTo->isVisible());
    Show(howTo.get());
    EXPECT_EQ(Memo()->toPlainText(), typed);
}

TEST_F(HelpWindows, ResizingTheHowToWindowLeavesItsControlsInPlace) {
    Show(howTo.get());
    // The places are taken before the first resize, so each later check compares with the
    // untouched window.
    const QRect memo = Memo()->geometry();
    const QRect label1 = Find<QLabel>(howTo.get(), "Label1")->geometry();
    const QRect label2 = Find<QLabel>(howTo.get(), "Label2")->geometry();
    // Larger than the design, then smaller than the memo's own 441 x 433, then back to the design
    // size. The controls must not follow in any of them.
    for (QSize size : {QSize(900, 800), QSize(300, 200), QSize(488, 542)}) {
        howTo->resize(size);
        // On an X server the window manager answers the resize a little later.
        EXPECT_TRUE(WaitUntil([&] { return howTo->size() == size; }));
        EXPECT_EQ(Memo()->geometry(), memo);
        EXPECT_EQ(memo, QRect(24, 64, 441, 433));
        EXPECT_EQ(Find<QLabel>(howTo.get(), "Label1")->geometry(), label1);
        EXPECT_EQ(Find<QLabel>(howTo.get(), "Label2")->geometry(), label2);
    }
}

// Every character is drawn from the font the widget asks for (the installed family the
// design's font resolved to), not picked glyph by glyph from some other font.
TEST_F(HelpWindows, EveryCharacterIsInTheFontItsWidgetResolvesTo) {
    // Pairs a text with the widget whose font must be able to draw it.
    struct Text { QWidget* widget; QString text; };
    std::vector<Text> texts;
    for (QWidget* window : {static_cast<QWidget*>(about.get()), static_cast<QWidget*>(howTo.get())}) {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts.push_back({label, label->text()});
        for (QPushButton* button : window->findChildren<QPushButton*>()) texts.push_back({button, button->text()});
    }
    // The memo goes in line by line; its blank lines are entries too, but have no characters to
    // check.
    for (const QString& line : Memo()->toPlainText().split(QLatin1Char('\n'))) texts.push_back({Memo(), line});
    // Guards against checking nothing because a search came back short. There are 55 guide lines,
    // four texts on the About panel, two titles and the OK button, 62 in all, so one missing entry
    // fails.
    ASSERT_GT(texts.size(), 55u + 6u);

    for (const Text& t : texts) {
        const QFont requested = t.widget->font();
        // QFontInfo gives the family really used. If it differs from the family asked for, that
        // one is not installed and another took its place.
        const QString family = QFontInfo(requested).family();
        EXPECT_EQ(family, requested.family()) << t.widget->objectName().toStdString();
        // Built again from the family found, with the same size and weight, so that the metrics
        // describe the face the widget draws with.
        QFont resolved(family);
        resolved.setPixelSize(requested.pixelSize());
        resolved.setBold(requested.bold());
        resolved.setStyleStrategy(QFont::NoFontMerging);  // this font alone, no fallback
        // The metrics copy the font as it is now, so they are made after the size, weight and
        // strategy are set.
        const QFontMetrics metrics(resolved);
        // Goes by whole code points, so a character made of two UTF-16 units would be looked up as
        // one.
        for (char32_t c : t.text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << t.widget->objectName().toStdString() << ": U+" << std::hex
                                               << static_cast<unsigned>(c) << " not in " << family.toStdString();
    }
}

TEST(ProgramIcon, IsAThirtyTwoPixelPictureOfSixteenColoursAtMost) {
    const QImage emblem = ProgramEmblem().toImage();
    ASSERT_FALSE(emblem.isNull());
    EXPECT_EQ(emblem.size(), QSize(32, 32));
    // Each entry is a pixel's full value with its alpha, so transparent pixels count towards the
    // sixteen as well.
    QSet<QRgb> colours;
    bool transparent = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = emblem.pixel(x, y);
            colours.insert(pixel);
            transparent = transparent || qAlpha(pixel) == 0;
        }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GE(colours.size(), 4) << "a picture, not a blank";
    EXPECT_TRUE(transparent) << "the desktop shows through around the emblem";

    const QIcon icon = ProgramIcon();
    EXPECT_FALSE(icon.isNull());
    // QImage counts images of different formats as unequal, so both sides are brought to one
    // format before they are compared.
    EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              emblem.convertToFormat(QImage::Format_ARGB32));
}

TEST(ProgramIcon, DesktopFilesShowTheSamePicture) {
    // The directory comes from the build as a string literal; without that definition the test
    // does not compile.
    const QString dir = QStringLiteral(QUILLON_RESOURCES_DIR);
    const QImage png(dir + QStringLiteral("/quillon-32.png"));
    // A missing or unreadable file gives a null image, so this stops before the comparison.
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32),
              ProgramEmblem().toImage().convertToFormat(QImage::Format_ARGB32));

    // The SVG is not drawn or compared as a picture: only its root element, its 32 x 32 view box
    // and its being well-formed XML are checked.
    QFile svg(dir + QStringLiteral("/quillon.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    // Moves to the root element. Its name and attributes can be read only while the reader stands
    // on it, so they are checked before the loop moves on.
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QLatin1String("svg"));
    EXPECT_EQ(xml.attributes().value(QLatin1String("viewBox")), QLatin1String("0 0 32 32"));
    while (!xml.atEnd()) xml.readNext();
    // Errors come up only as the text is read, so this follows a reading to the end. The loop also
    // ends at malformed XML, because atEnd is true after an error.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

}  // namespace
}  // namespace quillon

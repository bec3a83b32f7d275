/*
 * Renders panels in known colours and reads the pixels back, then sends them mouse and context
 * menu events and checks what they raise, repaint or show. Render makes an RGB32 image of a panel,
 * Letters spells out a line of that image and FindInk measures the caption in it. Both tell what
 * was painted by exact colour, so they depend on the palette that PanelTest installs before each
 * test and puts back after it. Frame3D is tested without that fixture, on a plain image with
 * colours of its own. The mouse and repaint tests first show a form and wait until it is exposed.
 */
#include "TCustomPanel.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KnownPalette.h"
#include "PaintSpy.h"

namespace quillon {
namespace {

using namespace quillon::testing;

// Must differ from every KnownPalette colour, or Letters could not tell a panel's own colour from
// the theme's.
const QColor kOwn(0x33, 0x66, 0xCC);

class PanelTest : public KnownPalette {};

// The pixels of a row or column as letters: L light, D dark, F face, C kOwn, . anything else.
std::string Letters(const QImage& image, QPoint from, QPoint step, int count) {
    // QColor::rgb() gives an opaque value, and so does pixel() on an RGB32 image, so the two
    // compare equal without masking the alpha.
    const std::map<QRgb, char> letters = {
        {kLight.rgb(), 'L'}, {kDark.rgb(), 'D'}, {kFace.rgb(), 'F'}, {kOwn.rgb(), 'C'}};
    std::string text;
    // The step may be diagonal or negative; the caller keeps all `count` points inside the image.
    for (QPoint at = from; count-- > 0; at += step) {
        auto found = letters.find(image.pixel(at));
        text += found == letters.end() ? '.' : found->second;
    }
    return text;
}

// The columns (first, last) and rows (first, last) of the pixels painted in the text colour.
struct Ink {
    // The limits start inside out, so the first ink pixel sets all four. An image without ink
    // keeps left at INT_MAX and right at -1, which fails the caption's alignment checks below.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
};
// Counts every pixel that is neither face, light nor dark, so the blended edges of smoothed
// letters are ink too. It suits only panels filled with kFace: a fill such as kOwn would be taken
// for text.
Ink FindInk(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kFace.rgb() && image.pixel(x, y) != kLight.rgb() &&
                image.pixel(x, y) != kDark.rgb()) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// The bottom colour owns the top-right and bottom-left corner of each ring. With width 2 on a 6 by
// 5 rectangle the outer ring gives "TTTTTB" and the next, one pixel further in, makes the second
// row "TTTTBB". The rectangle loses 2 pixels on each side, which leaves 2 by 1 at (2, 2).
TEST(Frame3D, DrawsRingsTopLeftInTopColourTheRestInBottomColour) {
    struct Case {
        QRect rect;
        int width;
        std::vector<std::string> pixels;  // T top colour, B bottom colour, . untouched
        QRect after;
    };
    const std::vector<Case> cases = {
        {QRect(0, 0, 5, 4), 0, {".....", ".....", ".....", "....."}, QRect(0, 0, 5, 4)},
        {QRect(0, 0, 5, 4), 1, {"TTTTB", "T...B", "T...B", "BBBBB"}, QRect(1, 1, 3, 2)},
        {QRect(0, 0, 6, 5), 2,
         {"TTTTTB", "TTTTBB", "TT..BB", "TBBBBB", "BBBBBB"}, QRect(2, 2, 2, 1)},
        {QRect(1, 1, 4, 3), 1, {"......", ".TTTB.", ".T..B.", ".BBBB.", "......"}, QRect(2, 2, 2, 1)},
        {QRect(0, 0, 3, 3), 1, {"TTB", "T.B", "BBB"}, QRect(1, 1, 1, 1)},
    };
    const QColor top(Qt::red), bottom(Qt::blue), untouched(Qt::white);
    for (const Case& c : cases) {
        // The image takes its size from the expected pattern, so it can be larger than the
        // rectangle, as in the 4 by 3 case, and show anything drawn outside it.
        QImage image(int(c.pixels[0].size()), int(c.pixels.size()), QImage::Format_RGB32);
        image.fill(untouched);
        // A copy, because Frame3D shrinks the rectangle it is given to what is left inside the
        // rings.
        QRect rect = c.rect;
        {
            // The inner scope ends the painter before the image is read.
            QPainter canvas(&image);
            Frame3D(canvas, rect, top, bottom, c.width);
        }
        std::vector<std::string> drawn;
        for (int y = 0; y < image.height(); ++y) {
            std::string row;
            for (int x = 0; x < image.width(); ++x)
                row += image.pixelColor(x, y) == top ? 'T' : image.pixelColor(x, y) == bottom ? 'B' : '.';
            drawn.push_back(row);
        }
        EXPECT_EQ(drawn, c.pixels) << "width " << c.width;
        EXPECT_EQ(rect, c.after) << "width " << c.width;
    }
}

TEST_F(PanelTest, StartsAsTheBaseSetsIt) {
    TCustomPanel panel;
    EXPECT_EQ(panel.size(), QSize(185, 41));
    EXPECT_EQ(panel.BevelOuter(), TCustomPanel::bvRaised);
    EXPECT_EQ(panel.BevelInner(), TCustomPanel::bvNone);
    EXPECT_EQ(panel.BevelWidth(), 1);
    EXPECT_EQ(panel.BorderWidth(), 0);
    EXPECT_EQ(panel.Alignment(), TCustomPanel::taCenter);
    // The known palette gives Button and Window different colours, so this shows that the default
    // is the button face and not the window colour.
    EXPECT_EQ(panel.Color(), kFace);
    // The tab stop and Qt's focus policy have to agree: NoFocus refuses focus by Tab and by click
    // alike.
    EXPECT_FALSE(panel.TabStop());
    EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(panel.Caption(), QString());
}

TEST_F(PanelTest, PaintsOuterBevelBorderInnerBevelThenFillsWithItsColour) {
    // Each side takes 2 + 1 + 2 = 5 pixels for outer bevel, border and inner bevel, so 10 of the
    // 20 columns and 6 of the 16 rows are left for the fill. The caption stays empty, so no text
    // crosses the lines that are read.
    TCustomPanel panel;
    panel.resize(20, 16);
    panel.SetBevelWidth(2);
    panel.SetBorderWidth(1);
    panel.SetBevelInner(TCustomPanel::bvLowered);
    panel.SetColor(kOwn);
    const QImage image = Render(panel);
    // Outer raised (light over dark), border, inner lowered (dark over light), fill.
    EXPECT_EQ(Letters(image, {0, 8}, {1, 0}, 20), "LLCDDCCCCCCCCCCLLCDD");
    EXPECT_EQ(Letters(image, {10, 0}, {0, 1}, 16), "LLCDDCCCCCCLLCDD");
    // The top-right and bottom-left corners of each ring take its bottom colour.
    EXPECT_EQ(Letters(image, {19, 0}, {-1, 1}, 5), "DDCLL");
    EXPECT_EQ(Letters(image, {0, 15}, {1, -1}, 5), "DDCLL");
    EXPECT_EQ(Letters(image, {0, 0}, {1, 1}, 5), "LLCDD");
}

TEST_F(PanelTest, FollowsTheDesktopThemeUntilAColourIsSet) {
    TCustomPanel panel;
    panel.resize(10, 10);
    EXPECT_EQ(Render(panel).pixelColor(5, 5), kFace);
    // The desktop changes its theme while the panel is on screen.
    QPalette palette = QApplication::palette();
    // None of these is in the known palette, so a pixel that kept its old colour cannot pass for a
    // new one.
    const QColor face(0x11, 0x22, 0x33), dark(0x44, 0x55, 0x66), light(0x77, 0x88, 0x99);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Dark, dark);
    palette.setColor(QPalette::Light, light);
    QApplication::setPalette(palette);
    // Handles whatever events the palette change has posted before the panel is rendered again.
    QApplication::processEvents();
    QImage image = Render(panel);
    EXPECT_EQ(image.pixelColor(0, 0), light);
    EXPECT_EQ(image.pixelColor(9, 9), dark);
    EXPECT_EQ(image.pixelColor(5, 5), face);

    panel.SetColor(kOwn);
    EXPECT_EQ(Render(panel).pixelColor(5, 5), kOwn);
}

TEST_F(PanelTest, ParentColorTakesTheParentsColour) {
    // The form owns the panels through Qt's parent links and deletes them when the test ends.
    QWidget form;
    auto* outer = new TCustomPanel(&form);
    auto* inner = new TCustomPanel(outer);
    EXPECT_FALSE(inner->ParentColor());
    EXPECT_EQ(inner->Color(), kFace);

    // The order matters: inner starts to follow first, so the colour set on outer afterwards must
    // reach it without another call on inner.
    inner->SetParentColor(true);
    outer->SetColor(kOwn);
    EXPECT_EQ(inner->Color(), kOwn);
    outer->SetParentColor(true);
    EXPECT_EQ(inner->Color(), kWindow);  // through the panel to the form's window colour
    // Leaving the parent's colour keeps it; setting a colour leaves the parent's.
    inner->SetParentColor(false);
    // Outer changes from the window colour to kFace; if inner still followed, it would turn kFace
    // as well.
    outer->SetColor(kFace);
    EXPECT_EQ(inner->Color(), kWindow);
    inner->SetParentColor(true);
    inner->SetColor(kLight);
    EXPECT_FALSE(inner->ParentColor());
    EXPECT_EQ(inner->Color(), kLight);
}

TEST_F(PanelTest, ParentFontIsQtFontInheritance) {
    QWidget form;
    QFont formFont = form.font();
    formFont.setPixelSize(23);
    form.setFont(formFont);
    auto* panel = new TCustomPanel(&form);
    EXPECT_TRUE(panel->ParentFont());
    EXPECT_EQ(panel->Font().pixelSize(), 23);

    // Setting a font of its own ends the following, just as setting a colour does for ParentColor.
    QFont own = panel->Font();
    own.setPixelSize(9);
    panel->SetFont(own);
    EXPECT_FALSE(panel->ParentFont());
    EXPECT_EQ(panel->Font().pixelSize(), 9);

    panel->SetParentFont(true);
    EXPECT_EQ(panel->Font().pixelSize(), 23);
    panel->SetParentFont(false);  // keeps the font it has, no longer following the form
    // The form moves to 31 pixels, so a panel that still inherited would no longer report 23.
    formFont.setPixelSize(31);
    form.setFont(formFont);
    EXPECT_EQ(panel->Font().pixelSize(), 23);
}

TEST_F(PanelTest, CaptionIsOneLineHighCentredVerticallyAndAlignedByAlignment) {
    struct Case {
        TCustomPanel::TAlignment alignment;
        Qt::LayoutDirection direction;
        const char* where;
    };
    const std::vector<Case> cases = {
        {TCustomPanel::taLeftJustify, Qt::LeftToRight, "left"},
        {TCustomPanel::taCenter, Qt::LeftToRight, "centre"},
        {TCustomPanel::taRightJustify, Qt::LeftToRight, "right"},
        // A right-to-left panel swaps left and right; centred stays centred.
        {TCustomPanel::taLeftJustify, Qt::RightToLeft, "right"},
        {TCustomPanel::taCenter, Qt::RightToLeft, "centre"},
        {TCustomPanel::taRightJustify, Qt::RightToLeft, "left"},
    };
    for (const Case& c : cases) {
        TCustomPanel panel;
        // With 3-pixel bevels and no border or inner bevel, the text may use columns 3 to 116 and
        // rows 3 to 36.
        panel.resize(120, 40);
        QFont font = panel.font();
        font.setPixelSize(14);
        panel.SetFont(font);
        panel.SetBevelWidth(3);
        panel.SetCaption("WWW");
        panel.SetAlignment(c.alignment);
        panel.setLayoutDirection(c.direction);
        const Ink ink = FindInk(Render(panel));
        const std::string where = std::string(c.where) + " for alignment " + std::to_string(c.alignment) +
                                  (c.direction == Qt::RightToLeft ? " right to left" : "");

        // Inside the bevels (3 px), one line as high as a "W" at (3 + 37 - H) / 2.
        const int lineHeight = QFontMetrics(font).height();
        const int lineTop = (3 + 37 - lineHeight) / 2;
        EXPECT_GE(ink.top, lineTop) << where;
        EXPECT_LT(ink.bottom, lineTop + lineHeight) << where;
        // Both gaps count the free columns between ink and bevel, and 0 means that they touch. The
        // checks allow 2 pixels because a letter may keep a little space at its sides.
        const int leftGap = ink.left - 3, rightGap = 116 - ink.right;
        if (std::string(c.where) == "left") {
            EXPECT_LE(leftGap, 2) << where;
        } else if (std::string(c.where) == "right") {
            EXPECT_LE(rightGap, 2) << where;
        } else {
            EXPECT_LE(std::abs(leftGap - rightGap), 2) << where;
        }
        // A negative gap would mean that the text runs over a bevel, whatever its alignment.
        EXPECT_GT(std::min(leftGap, rightGap), -1) << where;
    }
}

TEST_F(PanelTest, CaptionShowsMnemonicsAndIsClippedToItsLine) {
    TCustomPanel panel;
    panel.resize(120, 60);
    QFont font = panel.font();
    font.setPixelSize(14);
    panel.SetFont(font);
    auto caption = [&](const QString& text) {
        panel.SetCaption(text);
        return Render(panel);
    };
    // "&" before a letter underlines it and is no character of its own.
    const QImage plain = caption("AB"), marked = caption("A&B");
    // The images differ by the underline alone: the ink of both starts and ends in the same
    // columns, so the mark takes up no width.
    EXPECT_NE(marked, plain);
    EXPECT_EQ(FindInk(marked).left, FindInk(plain).left);
    EXPECT_EQ(FindInk(marked).right, FindInk(plain).right);
    // "&&" is one ampersand.
    const Ink doubled = FindInk(caption("A&&B"));
    const QFontMetrics metrics(font);
    // QFontMetrics takes "&" literally, so the width of "A&B" is what "A&&B" should fill. Its
    // advance includes the space around the outer letters, which ink does not, hence the
    // tolerance.
    EXPECT_LE(std::abs((doubled.right - doubled.left + 1) - metrics.horizontalAdvance("A&B")), 2);
    // Tabs are expanded however the caption is aligned.
    panel.SetAlignment(TCustomPanel::taLeftJustify);
    const Ink leftTab = FindInk(caption("A\tB")), leftSpace = FindInk(caption("A B"));
    // A tab drawn as a single space would give equal widths; the 20 pixels demand a real tab stop.
    EXPECT_GT(leftTab.right - leftTab.left, leftSpace.right - leftSpace.left + 20);
    for (auto alignment : {TCustomPanel::taCenter, TCustomPanel::taRightJustify}) {
        panel.SetAlignment(alignment);
        const Ink tab = FindInk(caption("A\tB"));
        // Widths are compared, not positions, since the alignment moves the whole text.
        EXPECT_EQ(tab.right - tab.left, leftTab.right - leftTab.left) << alignment;
    }
    // Lines after the first fall outside the one-line rectangle and are not drawn.
    EXPECT_EQ(caption("WW\nWW\nWW"), caption("WW"));
}

// Each handler adds a word to the log, so a test reads what was raised, in order.
struct EventLog {
    std::vector<std::string> words;
    // The handlers keep a pointer to this log, so it has to stay in place while the panel raises
    // events.
    void Attach(TCustomPanel& panel) {
        // No button is logged here, so a click wrongly raised for another button would show up as
        // an extra word.
        panel.OnClick = [this](QObject*) { words.push_back("click"); };
        panel.OnDblClick = [this](QObject*) { words.push_back("dblclick"); };
        panel.OnMouseDown = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            words.push_back(button == Qt::LeftButton ? "down" : "down-other");
        };
        panel.OnMouseUp = [this](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            words.push_back(button == Qt::LeftButton ? "up" : "up-other");
        };
    }
};

using Words = std::vector<std::string>;

TEST_F(PanelTest, RaisesClickOnReleaseOverItAndTellsADoubleClickFromTwoClicks) {
    QWidget form;
    form.resize(300, 200);
    auto* panel = new TCustomPanel(&form);
    panel->move(10, 10);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The native window exists once the form is shown. Events sent to it instead of to the panel
    // let Qt choose the receiver, as with a real mouse.
    QWindow* window = form.windowHandle();
    // Both points are in the form's coordinates. The panel covers 185 by 41 pixels from (10, 10),
    // so x 10 to 194 and y 10 to 50: (50, 30) hits it and (250, 150) misses it.
    const QPoint inside(50, 30), outside(250, 150);
    EventLog log;
    log.Attach(*panel);

    QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    // The click is raised on the release, before OnMouseUp.
    EXPECT_EQ(log.words, (Words{"down", "click", "up"}));

    log.words.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    EXPECT_EQ(log.words, (Words{"down", "click", "up", "down", "click", "up"}));

    // The second press of a double-click is a press, but its release is no click.
    log.words.clear();
    QTest::mouseDClick(window, Qt::LeftButton, {}, inside);
    // OnDblClick comes before the OnMouseDown of the second press.
    EXPECT_EQ(log.words, (Words{"down", "click", "up", "dblclick", "down", "up"}));

    // The panel keeps the mouse while the button is down: it sees the release elsewhere,
    // which is no click.
    log.words.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    EXPECT_EQ(log.words, (Words{"down", "up"}));

    log.words.clear();
    QTest::mouseClick(window, Qt::RightButton, {}, inside);
    QTest::mouseClick(window, Qt::MiddleButton, {}, inside);
    EXPECT_EQ(log.words, (Words{"down-other", "up-other", "down-other", "up-other"}));
}

TEST_F(PanelTest, SettingTheOuterBevelRepaints) {
    QWidget form;
    form.resize(200, 100);
    auto* panel = new TCustomPanel(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    PaintSpy spy(*panel);
    // Lets the first paints of the new window finish, so that the count restarted below holds only
    // those the bevel causes.
    QApplication::processEvents();
    spy.paints = 0;

    panel->SetBevelOuter(TCustomPanel::bvLowered);
    // The repaint may come later through the event loop, so the test waits for it. The count has
    // to be read before the grab below, which paints the panel as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.paints > 0; }));
    QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The panel's top-left pixel takes the bevel's top colour: light while raised, dark once
    // lowered.
    EXPECT_EQ(shown.pixelColor(panel->pos()), kDark);
}

TEST_F(PanelTest, ShowsItsPopupMenuOnAContextMenuRequest) {
    QWidget form;
    auto* panel = new TCustomPanel(&form);
    QContextMenuEvent request(QContextMenuEvent::Mouse, {5, 5}, panel->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(panel, &request);
    EXPECT_FALSE(request.isAccepted());  // no menu: the request goes on to the parent

    QMenu menu;
    menu.addAction("x");
    panel->SetPopupMenu(&menu);
    QContextMenuEvent again(QContextMenuEvent::Mouse, {5, 5}, panel->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(panel, &again);
    // The test gets here with the menu still open, so the panel must show it without waiting for a
    // choice; a blocking exec() would hold up sendEvent.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

}  // namespace
}  // namespace quillon

/*
 * Tests a button that shows a picture by rendering it to images and comparing single pixels with
 * known colours, and by sending it mouse and key events. Tests of looks and properties build a
 * bare button; those of behaviour use a fixture that puts one on a visible form and counts what
 * its handlers receive. A plain panel of the same size and caption serves as the reference
 * wherever no picture should show.
 */
#include "PictureButton.h"

#include <QApplication>
#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KnownPalette.h"
#include "PaintSpy.h"
#include "Palette.h"

namespace quillon {
namespace {

using namespace quillon::testing;

// A picture of four coloured quarters.
const QColor kTopLeft(0xE0, 0x30, 0x30), kTopRight(0x30, 0xE0, 0x30);
const QColor kBottomLeft(0x30, 0x30, 0xE0), kBottomRight(0xE0, 0xE0, 0x30);

// One pixel for each quarter: stretched over a control, each colour fills a quarter of it, so a
// pixel's colour tells which part of the picture landed there.
QPixmap Quarters() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixelColor(0, 0, kTopLeft);
    image.setPixelColor(1, 0, kTopRight);
    image.setPixelColor(0, 1, kBottomLeft);
    image.setPixelColor(1, 1, kBottomRight);
    return QPixmap::fromImage(image);
}

QPixmap Plain(const QColor& color) {
    QPixmap pixmap(3, 3);
    pixmap.fill(color);
    return pixmap;
}

// Adds nothing to its base; it gives the tests here their suite name and the form fixture a common
// parent.
class PictureButtonTest : public KnownPalette {};

// A form on screen holding one button, with the clicks, presses and paints it raises
// counted, and the mouse driven through the window as the desktop drives it.
class PictureButtonOnForm : public PictureButtonTest {
protected:
    // The base set-up runs first, before any widget is made. The window handle is taken after
    // show, because a widget has none until its native window exists.
    void SetUp() override {
        PictureButtonTest::SetUp();
        form.resize(200, 100);
        button = new TPictureButton(&form);
        // At its default 75 by 25 the button covers columns 20 to 94 and rows 20 to 44 of the
        // form, which leaves room for releases outside it.
        button->move(20, 20);
        button->Set_Picture(Quarters());
        button->OnClick = [this](QObject* sender) {
            EXPECT_EQ(sender, button);
            ++clicks;
        };
        // Both mouse handlers feed one counter, so a single check for 0 proves that neither ran.
        button->OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++mouseEvents; };
        button->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++mouseEvents; };
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        window = form.windowHandle();
    }
    // A point on the button, in the window's coordinates.
    QPoint On(int x = 30, int y = 12) const { return button->mapTo(&form, QPoint(x, y)); }

    // The form is the button's parent and deletes it, so the raw pointer below needs no delete.
    QWidget form;
    TPictureButton* button = nullptr;
    QWindow* window = nullptr;
    int clicks = 0;
    int mouseEvents = 0;
};

TEST_F(PictureButtonTest, NewButtonIs75By25WithAnEmptyPictureAndPaintsAsAPlainPanel) {
    TPictureButton button;
    EXPECT_EQ(button.size(), QSize(75, 25));
    EXPECT_TRUE(button.PictureImg().isNull());
    TCustomPanel panel;
    panel.resize(75, 25);
    button.SetCaption("OK");
    panel.SetCaption("OK");
    EXPECT_EQ(Render(button), Render(panel));
    const QImage image = Render(button);
    EXPECT_EQ(image.pixelColor(0, 0), kLight);
    // The top right and bottom left corners belong to the dark sides; the light ones stop one
    // pixel short of them.
    EXPECT_EQ(image.pixelColor(74, 0), kDark);
    EXPECT_EQ(image.pixelColor(0, 24), kDark);
    EXPECT_EQ(image.pixelColor(3, 3), kFace);
}

TEST_F(PictureButtonTest, PublishesItsPropertiesInOrderWithTheirDefaults) {
    TPictureButton button;
    const QMetaObject* meta = button.metaObject();
    std::vector<std::string> names;
    // Starting at propertyOffset leaves out what the base classes declare. The list comes in
    // declaration order, so a property added or moved in the class has to be added or moved here
    // too.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) names.push_back(meta->property(i).name());
    EXPECT_EQ(names, (std::vector<std::string>{"PictureImg", "Alignment", "BevelWidth", "Caption", "Color",
                                               "Cursor", "Enabled", "Font", "Height", "Hint", "Left", "Name",
                                               "ParentColor", "ParentFont", "PopupMenu", "TabStop", "Tag", "Top",
                                               "Visible", "Width"}));
    EXPECT_EQ(button.property("Alignment").value<TCustomPanel::TAlignment>(), TCustomPanel::taCenter);
    EXPECT_EQ(button.property("BevelWidth").toInt(), 1);
    EXPECT_EQ(button.property("Color").value<QColor>(), kFace);
    EXPECT_TRUE(button.property("Enabled").toBool());
    EXPECT_TRUE(button.property("Visible").toBool());
    EXPECT_TRUE(button.property("ParentFont").toBool());
    EXPECT_FALSE(button.property("ParentColor").toBool());
    EXPECT_FALSE(button.property("TabStop").toBool());
    EXPECT_EQ(button.property("Width").toInt(), 75);
    EXPECT_EQ(button.property("Height").toInt(), 25);

    // Writing a property through the meta-object reaches the control.
    EXPECT_TRUE(button.setProperty("PictureImg", Quarters()));
    // setProperty returns true for a declared property that took the value; an undeclared name
    // would become a dynamic property and give false.
    EXPECT_TRUE(button.setProperty("Left", 7));
    EXPECT_TRUE(button.setProperty("Enabled", false));
    EXPECT_FALSE(button.PictureImg().isNull());
    EXPECT_EQ(button.x(), 7);
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(PictureButtonTest, RegisterPutsItOnTheSamplesPage) {
    // Needs a page on which the class is not registered yet; without this check the one after
    // Register would prove nothing.
    EXPECT_FALSE(PaletteComponents("Samples").contains(&TPictureButton::staticMetaObject));
    PictureButton::Register();
    EXPECT_TRUE(PaletteComponents("Samples").contains(&TPictureButton::staticMetaObject));
}

TEST_F(PictureButtonTest, FaceIsThePictureStretchedWithBevelsOverItsEdgesAndTheCaptionOverIt) {
    TPictureButton button;
    button.resize(80, 40);
    button.Set_Picture(Quarters());
    const QImage picture = Render(button);
    // The four quarters fill the whole control.
    EXPECT_EQ(picture.pixelColor(5, 5), kTopLeft);
    EXPECT_EQ(picture.pixelColor(74, 5), kTopRight);
    EXPECT_EQ(picture.pixelColor(5, 34), kBottomLeft);
    EXPECT_EQ(picture.pixelColor(74, 34), kBottomRight);
    // Two pixels stretched over 80 by 40 give quarters of 40 by 20: column 39, row 19 is the last
    // pixel of the first quarter and 40, 20 the first of the fourth. Exact colours here also rule
    // out smoothing between them.
    EXPECT_EQ(picture.pixelColor(39, 19), kTopLeft);
    EXPECT_EQ(picture.pixelColor(40, 20), kBottomRight);
    // The raised outer bevel, one pixel wide, over the picture's edges, and nothing inside it.
    EXPECT_EQ(picture.pixelColor(0, 0), kLight);
    EXPECT_EQ(picture.pixelColor(0, 38), kLight);
    EXPECT_EQ(picture.pixelColor(78, 0), kLight);
    EXPECT_EQ(picture.pixelColor(79, 0), kDark);
    EXPECT_EQ(picture.pixelColor(0, 39), kDark);
    EXPECT_EQ(picture.pixelColor(79, 39), kDark);
    EXPECT_EQ(picture.pixelColor(1, 1), kTopLeft);
    EXPECT_EQ(picture.pixelColor(78, 38), kBottomRight);

    // A wider bevel, a border in the control's colour and an inner bevel, from the edge in.
    button.SetBevelWidth(2);
    button.SetBorderWidth(1);
    const QColor own(0x90, 0x10, 0x90);
    button.SetColor(own);
    // The bevel takes columns 0 and 1 and the border column 2, so the picture shows from column 3.
    EXPECT_EQ(Render(button).pixelColor(2, 10), own);
    EXPECT_EQ(Render(button).pixelColor(3, 10), kTopLeft);
    // Back to a one-pixel bevel without a border, which the caption's expected position below is
    // worked out from.
    button.SetBevelWidth(1);
    button.SetBorderWidth(0);

    // The caption is drawn over the picture, centred, without a background of its own:
    // only text pixels change (the font unsmoothed, so each is the text colour), all within
    // one line in the middle.
    QFont unsmoothed = button.font();
    unsmoothed.setStyleStrategy(QFont::NoAntialias);
    button.SetFont(unsmoothed);
    // Taken after the font is set and before the caption, so that the caption is the one
    // difference between the two images.
    const QImage face = Render(button);
    button.SetCaption("WWW");
    const QImage captioned = Render(button);
    // The bounds start inside out, so the first changed pixel sets all four.
    int changed = 0, left = 80, right = -1, top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            if (captioned.pixel(x, y) != face.pixel(x, y)) {
                ++changed;
                EXPECT_EQ(captioned.pixelColor(x, y).rgb(), kText.rgb()) << x << "," << y;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // Without this, a caption that was never drawn would pass the colour check in the loop.
    EXPECT_GT(changed, 20);
    // Inside the bevel are columns 1 to 78, so these are the free columns on each side of the
    // text. Text from 20 to 58 leaves 19 and 20; a difference of up to 2 allows for rounding and
    // the space within the outer letters.
    EXPECT_LE(std::abs((left - 1) - (78 - right)), 2);
    const int lineHeight = QFontMetrics(button.font()).height();
    EXPECT_GE(top, (1 + 39 - lineHeight) / 2);
    EXPECT_LT(bottom, (1 + 39 - lineHeight) / 2 + lineHeight);
}

TEST_F(PictureButtonTest, AnEmptyPicturePaintsAsAPlainPanelAgain) {
    TPictureButton button;
    TCustomPanel panel;
    panel.resize(button.size());
    button.SetCaption("Go");
    panel.SetCaption("Go");
    button.Set_Picture(Quarters());
    // Shows that the picture was visible first; otherwise the equality at the end could hold
    // without anything having been cleared.
    ASSERT_NE(Render(button), Render(panel));
    button.Set_Picture(QPixmap());
    EXPECT_TRUE(button.PictureImg().isNull());
    EXPECT_EQ(Render(button), Render(panel));
}

TEST_F(PictureButtonTest, SettingThePictureCopiesIt) {
    TPictureButton button;
    QPixmap mine = Plain(kTopLeft);
    const QPixmap* held = &button.PictureImg();
    button.Set_Picture(mine);
    mine.fill(kBottomRight);  // the caller's picture changes afterwards
    // The same address before and after: setting a picture assigns into the button's own pixmap,
    // so a reference from PictureImg stays good.
    EXPECT_EQ(&button.PictureImg(), held);
    EXPECT_EQ(Render(button).pixelColor(10, 10), kTopLeft);
}

TEST_F(PictureButtonOnForm, TheLeftButtonLowersTheBevelWhileDownAndRaisesItOnRelease) {
    // Events go to the window, not the button, so Qt finds the widget under the point and grabs
    // the mouse for it as in real use.
    QTest::mousePress(window, Qt::LeftButton, {}, On());
    EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvLowered);
    QImage pressed = Render(*button);
    EXPECT_EQ(pressed.pixelColor(0, 0), kDark);  // the rings swap colours
    EXPECT_EQ(pressed.pixelColor(74, 24), kLight);
    EXPECT_EQ(pressed.pixelColor(74, 0), kLight);
    EXPECT_EQ(pressed.pixelColor(5, 5), kTopLeft);

    QTest::mouseRelease(window, Qt::LeftButton, {}, On());
    EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised);
    EXPECT_EQ(Render(*button).pixelColor(0, 0), kLight);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(mouseEvents, 0);  // OnMouseDown and OnMouseUp never run
}

TEST_F(PictureButtonOnForm, AReleaseAwayFromTheButtonRaisesTheBevelWithoutAClick) {
    QTest::mousePress(window, Qt::LeftButton, {}, On());
    // The point is outside the button, but the press grabbed the mouse, so the move and the
    // release still reach it.
    QTest::mouseMove(window, QPoint(190, 90));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(190, 90));
    EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(mouseEvents, 0);
}

TEST_F(PictureButtonOnForm, TheRightAndMiddleButtonsChangeNothing) {
    const QImage before = Render(*button);
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(window, other, {}, On());
        EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised) << other;
        // Compares the whole image, so a change anywhere in the face would show, not just one in
        // the bevel.
        EXPECT_EQ(Render(*button), before) << other;
        QTest::mouseRelease(window, other, {}, On());
        EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised) << other;
    }
    // Nor do they raise a bevel the left button holds down.
    QTest::mousePress(window, Qt::LeftButton, {}, On());
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(window, other, {}, On());
        QTest::mouseRelease(window, other, {}, On());
        EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvLowered) << other;
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, On());
    EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(mouseEvents, 0);
}

TEST_F(PictureButtonOnForm, ADoubleClickClicksOnceAndBothPressesLowerTheBevel) {
    // Seen just before each release: the bevel as the press before it left it.
    struct Watch : QObject {
        // An event filter runs before the button handles the event, so the bevel recorded is the
        // one the press left, not yet raised by the release.
        std::vector<TCustomPanel::TBevelCut> beforeRelease;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonRelease)
                beforeRelease.push_back(static_cast<TPictureButton*>(watched)->BevelOuter());
            // Returning false lets the event go on to the button; true would swallow the release.
            return false;
        }
    } watch;
    button->installEventFilter(&watch);
    int doubleClicks = 0;
    button->OnDblClick = [&](QObject*) { ++doubleClicks; };

    QTest::mouseDClick(window, Qt::LeftButton, {}, On());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(mouseEvents, 0);
    // A double click holds two releases, hence two entries. The second press arrives as a
    // double-click event and has to lower the bevel as well.
    EXPECT_EQ(watch.beforeRelease, (std::vector{TCustomPanel::bvLowered, TCustomPanel::bvLowered}));
    EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised);

    // Two clicks far enough apart in time are two clicks.
    QTest::mouseClick(window, Qt::LeftButton, {}, On());
    QTest::mouseClick(window, Qt::LeftButton, {}, On());
    EXPECT_EQ(clicks, 3);
}

TEST_F(PictureButtonOnForm, LoadingIntoThePictureDirectlyShowsAtTheNextRepaintOnly) {
    PaintSpy spy(*button);
    // Showing the form can leave paints pending; they are delivered and the count is cleared, so
    // that later paints come from the test's own steps.
    QApplication::processEvents();
    spy.paints = 0;

    button->PictureImg() = Plain(kBottomLeft);
    // Gives the event loop time to deliver a paint, had the assignment asked for one.
    QTest::qWait(50);
    EXPECT_EQ(spy.paints, 0);
    EXPECT_EQ(Render(*button).pixelColor(10, 10), kBottomLeft);  // the next paint shows it

    // Render paints the button itself, so the count is cleared again before the setter is tried.
    spy.paints = 0;
    button->Set_Picture(Plain(kTopRight));
    // A repaint that is asked for arrives later through the event loop, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.paints > 0; }));
}

TEST_F(PictureButtonOnForm, IsNoTabStopAndNoKeyPressesIt) {
    EXPECT_FALSE(button->TabStop());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);

    // Even reached by Tab and holding the focus, keys reach its key events but never press it.
    button->SetTabStop(true);
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    int keysDown = 0;
    QString typed;
    button->OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { ++keysDown; };
    button->OnKeyPress = [&](QObject*, QChar& key) { typed += key; };
    button->setFocus();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_A}) {
        // Keys are sent straight to the button, so the result does not depend on the desktop
        // making the form active.
        QTest::keyPress(button, key);
        EXPECT_EQ(button->BevelOuter(), TCustomPanel::bvRaised) << key;
        QTest::keyRelease(button, key);
    }
    EXPECT_EQ(keysDown, 4);
    // Together with the four key downs this proves that the keys arrived, so the absence of clicks
    // is the button's doing.
    EXPECT_TRUE(typed.contains(' '));
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace quillon

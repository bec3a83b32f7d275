// The panel base of our controls on a QWidget: a caption with its alignment, inner and outer
// bevels, bevel and border width, a colour and a font, mouse capture and click handling, and
// the plain panel's painting. Events are assignable handlers, as the original class library
// had them, so a form sets `panel->OnClick = [...]`.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;

namespace quillon {

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;
// Key is a Qt::Key code; a handler that sets it to 0 keeps the key from the parent widget.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

// The 3-D frame: draws `width` rings of one pixel from the outside of `rect` inwards. In each
// ring the left and top edges take `topColor`; the right and bottom edges, with the top-right
// and bottom-left corner pixels, take `bottomColor`. `rect` shrinks by `width` on every side.
// A width of 0 or less draws nothing and leaves `rect` as it is.
void Frame3D(QPainter& canvas, QRect& rect, const QColor& topColor, const QColor& bottomColor, int width);

class TCustomPanel : public QWidget {
    Q_OBJECT

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    Q_ENUM(TBevelCut)

    // 185 x 41, outer bevel raised, no inner bevel, bevel width 1, no border, caption centred,
    // the button-face colour, not a tab stop.
    explicit TCustomPanel(QWidget* owner = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);

    // The colour: the button face of the desktop theme until one is set; with ParentColor,
    // the parent's colour (a form's window colour, or a parent panel's Color).
    QColor Color() const;
    void SetColor(const QColor& value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);

    // The font is the widget's; ParentFont is Qt's font inheritance from the parent.
    QFont Font() const { return font(); }
    void SetFont(const QFont& value) { setFont(value); }
    bool ParentFont() const { return !testAttribute(Qt::WA_SetFont); }
    void SetParentFont(bool value);

    // The button colours of the desktop theme: the palette's Button, Dark and Light roles.
    QColor BtnFace() const;
    QColor BtnShadow() const;
    QColor BtnHighlight() const;

    // The rest of the control's own state under the class library's names.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    bool Visible() const { return !isHidden() || !testAttribute(Qt::WA_WState_ExplicitShowHide); }
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus); }
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }
    // The menu shown on a context-menu request (the right button), if any.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* value);
    void SetLeft(int value) { move(value, y()); }
    void SetTop(int value) { move(x(), value); }
    void SetWidth(int value) { resize(value, height()); }
    void SetHeight(int value) { resize(width(), value); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    // What a control may replace. Each of these raises the event of the same name.
    virtual void Paint(QPainter& canvas);
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);
    virtual void KeyUp(int& key, Qt::KeyboardModifiers shift);
    virtual void DoEnter();
    virtual void DoExit();

    // The frame colours of a bevel: shadow over highlight when lowered, the reverse otherwise.
    void BevelColors(TBevelCut bevel, QColor& topColor, QColor& bottomColor) const;

    // Draws the panel's frame from the outside of `rect` inwards: the outer bevel, the border
    // in the panel's colour, then the inner bevel. `rect` is left as the face inside them.
    void DrawFrame(QPainter& canvas, QRect& rect) const;

    // Draws the caption as the panel does: the font selected, no background behind the text,
    // the text one "W" high and centred vertically in `rect`, aligned by Alignment, tabs
    // expanded, "&" marking a mnemonic, clipped to the line. With `rightToLeft` the left and
    // right alignments swap and the text reads right to left.
    void DrawCaption(QPainter& canvas, QRect rect, bool rightToLeft) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Sets a property's field and repaints the panel when the value is new.
    template <typename T>
    void Change(T& field, const T& value) {
        if (field == value) return;
        field = value;
        update();
    }

    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    QString FCaption;
    QColor FColor;  // invalid: the theme's button face
    bool FParentColor = false;
    int FTag = 0;
    QPointer<QMenu> FPopupMenu;
    bool FClicked = false;  // a left press on the control, not yet released
};

}  // namespace quillon

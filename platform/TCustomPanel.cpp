#include "TCustomPanel.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

namespace quillon {

namespace {

// One stroke of a frame ring, drawn as the original canvas draws a line: the pixels from
// `from` towards `to`, with `to` itself left out. (QPainter::drawLine would include it.)
// Frame rings only need horizontal and vertical strokes.
void Stroke(QPainter& canvas, QPoint from, QPoint to, const QColor& color) {
    if (from.y() == to.y()) {
        if (to.x() > from.x())
            canvas.fillRect(from.x(), from.y(), to.x() - from.x(), 1, color);
        else if (to.x() < from.x())
            canvas.fillRect(to.x() + 1, from.y(), from.x() - to.x(), 1, color);
    } else if (from.x() == to.x()) {
        if (to.y() > from.y())
            canvas.fillRect(from.x(), from.y(), 1, to.y() - from.y(), color);
        else
            canvas.fillRect(from.x(), to.y() + 1, 1, from.y() - to.y(), color);
    }
}

}  // namespace

void Frame3D(QPainter& canvas, QRect& rect, const QColor& topColor, const QColor& bottomColor, int width) {
    for (int ring = 0; ring < width; ++ring) {
        // The ring's outermost pixels; QRect's right() and bottom() are the last pixels inside.
        const int left = rect.left() + ring, top = rect.top() + ring;
        const int right = rect.right() - ring, bottom = rect.bottom() - ring;
        // Up the left edge and along the top, stopping short of the top-right corner.
        Stroke(canvas, {left, bottom}, {left, top}, topColor);
        Stroke(canvas, {left, top}, {right, top}, topColor);
        // Down the right edge and back along the bottom, the bottom-left corner included.
        Stroke(canvas, {right, top}, {right, bottom}, bottomColor);
        Stroke(canvas, {right, bottom}, {left - 1, bottom}, bottomColor);
    }
    if (width > 0) rect.adjust(width, width, -width, -width);
}

TCustomPanel::TCustomPanel(QWidget* owner) : QWidget(owner) {
    resize(185, 41);
    setFocusPolicy(Qt::NoFocus);
    // OnMouseMove is raised whether or not a button is down.
    setMouseTracking(true);
}

void TCustomPanel::SetAlignment(TAlignment value) { Change(FAlignment, value); }
void TCustomPanel::SetBevelInner(TBevelCut value) { Change(FBevelInner, value); }
void TCustomPanel::SetBevelOuter(TBevelCut value) { Change(FBevelOuter, value); }
void TCustomPanel::SetBevelWidth(int value) { Change(FBevelWidth, value); }
void TCustomPanel::SetBorderWidth(int value) { Change(FBorderWidth, value); }
void TCustomPanel::SetCaption(const QString& value) { Change(FCaption, value); }

QColor TCustomPanel::Color() const {
    if (FParentColor) {
        if (auto* panel = qobject_cast<const TCustomPanel*>(parentWidget())) return panel->Color();
        if (parentWidget()) return parentWidget()->palette().color(QPalette::Active, QPalette::Window);
    }
    return FColor.isValid() ? FColor : BtnFace();
}

void TCustomPanel::SetColor(const QColor& value) {
    FColor = value;
    FParentColor = false;
    update();
}

void TCustomPanel::SetParentColor(bool value) {
    if (FParentColor == value) return;
    // Leaving the parent's colour keeps the colour the control has now.
    if (!value) FColor = Color();
    FParentColor = value;
    update();
}

void TCustomPanel::SetParentFont(bool value) {
    if (ParentFont() == value) return;
    if (value) {
        setFont(QFont());  // nothing resolved: everything comes from the parent again
    } else {
        QFont own = font();
        own.setResolveMask(QFont::AllPropertiesResolved);
        setFont(own);
    }
}

QMenu* TCustomPanel::PopupMenu() const { return FPopupMenu; }
void TCustomPanel::SetPopupMenu(QMenu* value) { FPopupMenu = value; }

QColor TCustomPanel::BtnFace() const { return palette().color(QPalette::Active, QPalette::Button); }
QColor TCustomPanel::BtnShadow() const { return palette().color(QPalette::Active, QPalette::Dark); }
QColor TCustomPanel::BtnHighlight() const { return palette().color(QPalette::Active, QPalette::Light); }

void TCustomPanel::BevelColors(TBevelCut bevel, QColor& topColor, QColor& bottomColor) const {
    topColor = bevel == bvLowered ? BtnShadow() : BtnHighlight();
    bottomColor = bevel == bvLowered ? BtnHighlight() : BtnShadow();
}

void TCustomPanel::DrawFrame(QPainter& canvas, QRect& rect) const {
    QColor topColor, bottomColor;
    if (FBevelOuter != bvNone) {
        BevelColors(FBevelOuter, topColor, bottomColor);
        Frame3D(canvas, rect, topColor, bottomColor, FBevelWidth);
    }
    Frame3D(canvas, rect, Color(), Color(), FBorderWidth);
    if (FBevelInner != bvNone) {
        BevelColors(FBevelInner, topColor, bottomColor);
        Frame3D(canvas, rect, topColor, bottomColor, FBevelWidth);
    }
}

void TCustomPanel::Paint(QPainter& canvas) {
    QRect rect = this->rect();
    DrawFrame(canvas, rect);
    canvas.fillRect(rect, Color());
    DrawCaption(canvas, rect, layoutDirection() == Qt::RightToLeft);
}

void TCustomPanel::DrawCaption(QPainter& canvas, QRect rect, bool rightToLeft) const {
    canvas.setFont(font());
    canvas.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    // A hollow brush: the text paints no background over what is already there.
    canvas.setBrush(Qt::NoBrush);
    canvas.setBackgroundMode(Qt::TransparentMode);

    // One line as high as a "W", centred vertically; the halving truncates towards zero.
    const int lineHeight = canvas.fontMetrics().height();
    const int top = (rect.top() + rect.top() + rect.height() - lineHeight) / 2;
    rect = QRect(rect.left(), top, rect.width(), lineHeight);

    // Lines after the first would start below the rectangle and be clipped away, so only
    // the first is drawn. Qt expands tabs only in text that starts at its leading edge, so
    // the line is measured with its tabs expanded and drawn from its leading edge at the
    // place its alignment gives it.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const QString line = FCaption.left(FCaption.indexOf(lineBreak));
    const int textFlags = Qt::AlignAbsolute | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic;
    const int lineWidth = canvas.fontMetrics().boundingRect(QRect(), textFlags | Qt::AlignLeft, line).width();

    TAlignment alignment = FAlignment;
    if (rightToLeft && alignment != taCenter) alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
    const int left = alignment == taLeftJustify    ? rect.left()
                     : alignment == taRightJustify ? rect.left() + rect.width() - lineWidth
                                                   : rect.left() + (rect.width() - lineWidth) / 2;

    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    canvas.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    canvas.drawText(QRect(left, rect.top(), lineWidth, lineHeight),
                    textFlags | Qt::TextDontClip | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), line);
    canvas.restore();
}

void TCustomPanel::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    Paint(canvas);
}

void TCustomPanel::Click() {
    if (OnClick) OnClick(this);
}

void TCustomPanel::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TCustomPanel::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCustomPanel::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomPanel::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TCustomPanel::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TCustomPanel::KeyPress(QChar& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomPanel::KeyUp(int& key, Qt::KeyboardModifiers shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TCustomPanel::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TCustomPanel::DoExit() {
    if (OnExit) OnExit(this);
}

// Qt grabs the mouse for the widget a button went down on until every button is up, so the
// release of a left press is seen here even when the pointer has left the control.
void TCustomPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FClicked = true;
    const QPoint at = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

// Qt delivers the second press of a double-click here instead of to mousePressEvent. It
// raises OnDblClick and is a press like any other, but the release after it is no click.
void TCustomPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        FClicked = false;
        DblClick();
    }
    const QPoint at = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TCustomPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MouseMove(event->modifiers(), at.x(), at.y());
}

void TCustomPanel::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && FClicked) {
        FClicked = false;
        if (rect().contains(at)) Click();
    }
    MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

void TCustomPanel::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    KeyDown(key, event->modifiers());
    for (QChar character : event->text()) KeyPress(character);
    if (key == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);  // passes the key on to the parent
}

void TCustomPanel::keyReleaseEvent(QKeyEvent* event) {
    int key = event->key();
    KeyUp(key, event->modifiers());
    if (key == 0)
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

// OnEnter and OnExit follow the form's current control, not the activation of the window.
void TCustomPanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) DoEnter();
}

void TCustomPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) DoExit();
}

void TCustomPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
    else
        event->ignore();
}

}  // namespace quillon

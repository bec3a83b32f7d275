// A panel whose face is a picture stretched over the whole control, with the panel's bevels
// drawn over the picture's edges and its caption over the picture. It looks pressed while the
// left mouse button is held on it. Not placed on our own windows: a control ready for a form.
#pragma once

#include <QCursor>
#include <QMenu>
#include <QPixmap>

#include "TCustomPanel.h"

namespace quillon {

class TPictureButton : public TCustomPanel {
    Q_OBJECT
    // The published properties, in the order a form designer lists them. The class
    // library's drag-and-drop, help, hint-switch and tab-order properties have no Qt
    // counterpart and are left out.
    Q_PROPERTY(QPixmap PictureImg READ PictureImg WRITE Set_Picture)
    Q_PROPERTY(quillon::TCustomPanel::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QCursor Cursor READ cursor WRITE setCursor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int Height READ height WRITE SetHeight)
    Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
    Q_PROPERTY(int Left READ x WRITE SetLeft)
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(QMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int Top READ y WRITE SetTop)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Width READ width WRITE SetWidth)

public:
    // 75 x 25, with an empty picture.
    explicit TPictureButton(QWidget* owner = nullptr);

    // The picture the button owns. Loading an image into it directly does not repaint the
    // button; the new image shows at the next repaint.
    const QPixmap& PictureImg() const { return FPictureImg; }
    QPixmap& PictureImg() { return FPictureImg; }
    // Copies `value` into the button's picture (an empty picture empties it) and repaints.
    void Set_Picture(const QPixmap& value);

protected:
    void Paint(QPainter& canvas) override;
    // The left button lowers and raises the outer bevel; these raise no OnMouseDown or
    // OnMouseUp. OnClick comes from the panel's own click handling.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

private:
    QPixmap FPictureImg;
};

namespace PictureButton {

// Offers TPictureButton on the form designer's palette page "Samples".
void Register();

}  // namespace PictureButton

}  // namespace quillon

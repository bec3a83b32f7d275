/*
 * Paints the picture, then the frame, then the caption, each over the last, and leaves the
 * painting to the panel while the picture is empty. The mouse handlers change only the outer
 * bevel.
 */
#include "PictureButton.h"

#include <QPainter>

#include "Palette.h"

namespace quillon {

TPictureButton::TPictureButton(QWidget* owner) : TCustomPanel(owner) {
    resize(75, 25);
}

void TPictureButton::Set_Picture(const QPixmap& value) {
    FPictureImg = value;
    update();
}

void TPictureButton::Paint(QPainter& canvas) {
    if (FPictureImg.isNull()) {
        TCustomPanel::Paint(canvas);
        return;
    }
    QRect rect = this->rect();
    canvas.drawPixmap(rect, FPictureImg);
    DrawFrame(canvas, rect);
    // The caption goes straight over the picture, with no right-to-left change.
    DrawCaption(canvas, rect, false);
}

void TPictureButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button == Qt::LeftButton) SetBevelOuter(bvLowered);
}

// The release sets bvRaised outright: a different bevel set before the press is not brought back.
void TPictureButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button == Qt::LeftButton) SetBevelOuter(bvRaised);
}

namespace PictureButton {

void Register() {
    RegisterComponents(QStringLiteral("Samples"), {&TPictureButton::staticMetaObject});
}

}  // namespace PictureButton

}  // namespace quillon

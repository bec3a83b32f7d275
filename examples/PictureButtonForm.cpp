// A small form holding a few picture buttons, to look at them on a real display:
//   picture_button_form [screenshot.png [milliseconds]]
// With a file name it saves what the screen shows of the form after the given time
// (1000 ms by default) and quits; a mouse button held on a control by then shows as such.
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "PictureButton.h"
#include "VclStyle.h"

namespace {

// The gradient runs from corner to corner, so the colours change diagonally. A QPixmap needs the
// application object, so this may be called only once main has made it.
QPixmap Gradient(const QColor& from, const QColor& to) {
    QPixmap pixmap(64, 32);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 64, 32);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

QPixmap Checks() {
    QPixmap pixmap(8, 4);
    QPainter painter(&pixmap);
    // Each pixel is filled, as a new pixmap's content is undefined; (0,0) has an even sum and gets
    // the darker colour, (1,0) the lighter.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) painter.fillRect(x, y, 1, 1, (x + y) % 2 ? QColor(0xF0, 0xD0, 0x60) : QColor(0xE0, 0x90, 0x40));
    return pixmap;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    quillon::InstallFontSubstitutes();
    using quillon::TCustomPanel;
    using quillon::TPictureButton;

    // Declared after the application, so it is destroyed first and deletes the buttons and labels
    // made with it as parent.
    QWidget form;
    form.setWindowTitle(QStringLiteral("TPictureButton"));
    form.setFont(quillon::DesignFont(quillon::kMsPGothic, 12, false));
    form.setGeometry(0, 0, 360, 110);

    // Puts a button and its note at the same left edge. No layout manages the form, so the label
    // must be sized to its text here. The callers step left by 86: 12, 98, 184, 270.
    auto place = [&](TPictureButton* button, int left, const QString& note) {
        button->move(left, 16);
        auto* label = new QLabel(note, &form);
        label->move(left, 50);
        label->adjustSize();
    };

    auto* open = new TPictureButton(&form);
    open->Set_Picture(Gradient(QColor(0x80, 0xB0, 0xF0), QColor(0x20, 0x50, 0xA0)));
    open->SetCaption(QStringLiteral("開く"));
    quillon::SetFontAndColor(open, quillon::DesignFont(quillon::kMsPGothic, 12, true), Qt::white);
    place(open, 12, QStringLiteral("picture"));

    auto* save = new TPictureButton(&form);
    save->Set_Picture(Checks());
    save->SetCaption(QStringLiteral("&Save"));
    save->SetAlignment(TCustomPanel::taLeftJustify);
    save->SetBevelWidth(2);
    place(save, 98, QStringLiteral("left, bevel 2"));

    auto* plain = new TPictureButton(&form);
    plain->SetCaption(QStringLiteral("保　存"));
    place(plain, 184, QStringLiteral("no picture"));

    auto* pressed = new TPictureButton(&form);
    pressed->Set_Picture(Gradient(QColor(0xA0, 0xE0, 0xA0), QColor(0x30, 0x80, 0x40)));
    pressed->SetCaption(QStringLiteral("押す"));
    place(pressed, 270, QStringLiteral("held down?"));

    // The children exist by now, so they appear with the form; one added later would need its own
    // show().
    form.show();

    if (argc > 1) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        // Text that is not a number gives 0, which takes the picture as soon as the event loop
        // runs.
        const int delay = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
        // The path is captured by copy because it goes out of scope before the timer fires; the
        // form lives until main returns.
        QTimer::singleShot(delay, &form, [&form, path] {
            const QRect frame = form.frameGeometry();
            // Window 0 means the screen itself, so the title bar and anything covering the form
            // are in the picture too.
            form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}

#include "UAbout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "ProgramIcon.h"
#include "ShowWindow.h"
#include "VclStyle.h"

namespace {

// A panel without a caption whose outer bevel is lowered and inner bevel raised, each one
// pixel wide, filled with its background colour.
class BevelPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect rect = this->rect();
        Frame3D(painter, rect, quillon::clBtnShadow, quillon::clBtnHighlight);  // outer, lowered
        Frame3D(painter, rect, quillon::clBtnHighlight, quillon::clBtnShadow);  // inner, raised
        painter.fillRect(rect, palette().color(QPalette::Window));
    }

private:
    // One pixel of 3-D frame around rect, which then shrinks by that pixel on every side.
    // The top colour takes the top row and the left column; the bottom colour the right
    // column and the bottom row, the top-right and bottom-left corner pixels included.
    static void Frame3D(QPainter& painter, QRect& rect, const QColor& top, const QColor& bottom) {
        const int w = rect.width(), h = rect.height();
        painter.fillRect(rect.left(), rect.top(), w - 1, 1, top);
        painter.fillRect(rect.left(), rect.top(), 1, h - 1, top);
        painter.fillRect(rect.right(), rect.top(), 1, h, bottom);
        painter.fillRect(rect.left(), rect.bottom(), w, 1, bottom);
        rect.adjust(1, 1, -1, -1);
    }
};

QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();  // labels size themselves to their text
    return label;
}

}  // namespace

TAbout::TAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    using namespace quillon;
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(298, 213);  // a dialog frame: not resizable
    setSizeGripEnabled(false);
    SetBackground(this, clGradientActiveCaption);
    SetFontAndColor(this, DesignFont(kMsPGothic, 12, false), Qt::black);

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 161);
    // The labels on the panel take its font and colour.
    SetFontAndColor(Panel1, DesignFont(kMsPGothic, 13, true), clTeal);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(ProgramEmblem());

    ProductName = PlaceLabel(Panel1, "ProductName", 49, 16,
                             QStringLiteral("計測データ符号変換構成ファイル編集"));
    Version = PlaceLabel(Panel1, "Version", 88, 40, QStringLiteral("Quillon Ver 2.0"));
    Label1 = PlaceLabel(Panel1, "Label1", 104, 64, QStringLiteral("2007/09/09"));
    Copyright = PlaceLabel(Panel1, "Copyright", 43, 87, QStringLiteral("(C) 2007 Quillon 開発グループ"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);  // Enter presses it
    connect(OKButton, &QPushButton::clicked, this, &TAbout::OKButtonClick);
}

void TAbout::OKButtonClick() {
    close();
}

void TAbout::setVisible(bool visible) {
    if (visible && !placed_) {
        // Placing the window ourselves also keeps QDialog from re-centring it on later shows.
        placed_ = true;
        const QWidget* active = QApplication::activeWindow();
        const QScreen* screen = active != nullptr ? active->screen() : this->screen();
        if (screen != nullptr) move(quillon::CentredOnScreen(screen->geometry(), quillon::OuterSize(this)));
    }
    QDialog::setVisible(visible);
}

void TAbout::keyPressEvent(QKeyEvent* event) {
    // A dialog closes on Escape; this one has no cancel button, so Escape does nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

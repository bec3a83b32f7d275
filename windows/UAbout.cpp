#include "UAbout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "Place.h"
#include "ProgramIcon.h"
#include "QuillonVersion.h"
#include "ShowWindow.h"
#include "TCustomPanel.h"
#include "VclStyle.h"

namespace quillon {

TAbout::TAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(298, 213);  // a dialog frame: not resizable
    setSizeGripEnabled(false);
    UseDesignPalette(this);
    SetBackground(this, clGradientActiveCaption);
    SetFontAndColor(this, DesignFont(kMsPGothic, 12, false), Qt::black);

    // A panel without a caption in the form's colour, its outer bevel lowered and its inner
    // bevel raised, one pixel each, drawn in the design's shadow and highlight colours.
    Panel1 = Place(new TCustomPanel(this), "Panel1", 8, 8, 281, 161);
    Panel1->SetBevelOuter(TCustomPanel::bvLowered);
    Panel1->SetBevelInner(TCustomPanel::bvRaised);
    Panel1->SetBevelWidth(1);
    Panel1->SetParentColor(true);
    // The labels on the panel take its font and colour.
    SetFontAndColor(Panel1, DesignFont(kMsPGothic, 13, true), clTeal);
    QPalette bevels = Panel1->palette();
    bevels.setColor(QPalette::Dark, clBtnShadow);
    bevels.setColor(QPalette::Light, clBtnHighlight);
    Panel1->setPalette(bevels);

    ProgramIcon = Place(new QLabel(Panel1), "ProgramIcon", 8, 8, 32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(ProgramEmblem());

    ProductName = Place(new QLabel(QStringLiteral("計測データ符号変換構成ファイル編集"), Panel1), "ProductName", 49, 16);
    Version = Place(new QLabel(QStringLiteral("Quillon Ver " QUILLON_VERSION), Panel1), "Version", 88, 40);
    Label1 = Place(new QLabel(QStringLiteral("2007/09/09"), Panel1), "Label1", 104, 64);
    Copyright = Place(new QLabel(QStringLiteral("(C) 2007 Quillon 開発グループ"), Panel1), "Copyright", 43, 87);

    OKButton = Place(new QPushButton(QStringLiteral("OK"), this), "OKButton", 111, 180, 75, 25);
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
        if (screen != nullptr) move(CentredOnScreen(screen->geometry(), OuterSize(this)));
        awaitingFrame_ = true;
    }
    if (!visible) awaitingFrame_ = false;
    QDialog::setVisible(visible);
}

void TAbout::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Before the first show the frame's size could only be guessed; once the window manager
    // has framed the window, centre it again by its real outer size.
    const QWindow* handle = windowHandle();
    if (!awaitingFrame_ || handle == nullptr || handle->frameMargins().isNull()) return;
    awaitingFrame_ = false;
    const QPoint centred = CentredOnScreen(screen()->geometry(), frameGeometry().size());
    if (frameGeometry().topLeft() != centred) move(centred);
}

void TAbout::keyPressEvent(QKeyEvent* event) {
    // A dialog closes on Escape; this one has no cancel button, so Escape does nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quillon

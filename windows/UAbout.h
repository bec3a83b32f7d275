// The About window: the program's name, version and date.
#pragma once

#include <QDialog>

class QKeyEvent;
class QMoveEvent;
class QLabel;
class QPushButton;
class QWidget;

namespace quillon {

class TCustomPanel;

// Created hidden at start-up and afterwards only shown and hidden (see ShowModeless in
// ShowWindow.h). Closing it, with OKButton, Enter or the close box, hides it. Escape does
// nothing, since the window has no cancel button.
class TAbout : public QDialog {
    Q_OBJECT

public:
    explicit TAbout(QWidget* parent = nullptr);

    // Closes (hides) the window.
    void OKButtonClick();

    // The first time the window is shown it is centred on the screen; afterwards it keeps
    // the place it was left at.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TCustomPanel* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Label1;
    QLabel* Copyright;
    QPushButton* OKButton;
    bool placed_ = false;
    bool awaitingFrame_ = false;  // first shown, its frame not yet known
};

}  // namespace quillon

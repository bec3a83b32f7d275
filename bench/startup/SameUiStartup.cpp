// Start-up probe, the same-UI floor: a bare QMainWindow with the main window's menu, texts,
// hints and 50-row grid, in the installed IPA fonts asked for by name, shown and drawn once.
// It is the least a Qt Widgets program showing what Quillon's main window shows has to do:
// no font substitutes, palette, dialogs, table or model, and no About and How-to windows.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

#include "FirstPaint.h"

namespace {

// A pixel size, unlike a point size, does not follow the screen's font DPI, so the text keeps its
// proportion to the fixed coordinates in main.
QFont Font(int pixels) {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// A negative width, the default, leaves the widget at its own preferred size and height is not
// read; a caller that gives a width must give a height too. Returning W* keeps the concrete type
// for chained calls.
template <typename W>
W* Place(W* widget, int left, int top, int width = -1, int height = -1) {
    if (width < 0) {
        widget->move(left, top);
        widget->adjustSize();
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Declared before the window and so destroyed after it, since widgets need a live
    // QApplication.
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral(" Quillon Ver2.0"));
    window.resize(395, 661);
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル"));
    for (const char* item : {"新規作成", "編集", "保存", "終了"}) file->addAction(QString::fromUtf8(item));
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("ヘルプ"));
    for (const char* item : {"使い方", "バージョン情報"}) help->addAction(QString::fromUtf8(item));

    // The window owns this widget and, through it, the children below, so nothing is deleted by
    // hand. With no layout set, their coordinates are relative to this widget, under the menu bar.
    auto* client = new QWidget(&window);
    // Set before the children are made: they inherit it, and Place measures the labels with it.
    client->setFont(Font(13));
    window.setCentralWidget(client);
    Place(new QLabel(QStringLiteral("符号変換構成ファイル　作成・編集"), client), 64, 8)->setFont(Font(16));
    Place(new QPushButton(QStringLiteral("新規作成"), client), 32, 32, 75, 25)
        ->setToolTip(QStringLiteral("計測データファイルを参照して作成"));
    Place(new QLabel(QStringLiteral("Quillon 2.0"), client), 120, 32)->setFont(Font(21));
    Place(new QPushButton(QStringLiteral("編　集"), client), 280, 32, 75, 25)
        ->setToolTip(QStringLiteral("既存の符号変換構成ファイルを読み込む"));
    Place(new QLabel(QStringLiteral("入力ファイル"), client), 16, 60);
    Place(new QLabel(QStringLiteral("チャンネル数"), client), 16, 96);
    Place(new QLabel(QStringLiteral("0"), client), 104, 96);
    Place(new QLabel(QStringLiteral("変換チャンネル数"), client), 216, 96);
    Place(new QLabel(QStringLiteral("0"), client), 336, 96);

    // The 49 rows and the header make 50. At 20 pixels each the 49 need 980, more than the 444
    // here, so the grid scrolls.
    auto* grid = Place(new QTableWidget(49, 5, client), 24, 112, 361, 444);
    grid->setHorizontalHeaderLabels({QStringLiteral("  CH"), QStringLiteral("  計　測　点"), QStringLiteral(" 単位"),
                                     QStringLiteral(" 符号"), QStringLiteral("  メ　　　モ")});
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    // 41 + 109 + 41 + 39 + 108 is 338, which leaves 23 of the grid's 361 pixels for its frame and
    // scroll bar.
    const int widths[] = {41, 109, 41, 39, 108};
    for (int column = 0; column < 5; ++column) grid->setColumnWidth(column, widths[column]);

    Place(new QLabel(QStringLiteral("メモ"), client), 24, 560);
    Place(new QLineEdit(QStringLiteral("符号変換"), client), 48, 560, 113, 21)
        ->setToolTip(QStringLiteral("構成ファイルに対するメモを設定"));
    Place(new QLabel(QStringLiteral("○：＋　　●：－"), client), 168, 560);
    Place(new QCheckBox(QStringLiteral("ひずみゲージチャンネル符号変換"), client), 168, 576, 217, 17);
    Place(new QLabel(QStringLiteral("出力ファイル"), client), 24, 584);
    Place(new QPushButton(QStringLiteral("保　存"), client), 32, 624, 75, 25)
        ->setToolTip(QStringLiteral("符号変換構成ファイルを書き出す"));
    Place(new QPushButton(QStringLiteral("終　了"), client), 280, 624, 75, 25);
    window.show();
    // There is no exec(): the process ends when the wait does, with 0 only if it reports success.
    return quillon::bench::WaitForFirstPaint(window) ? 0 : 1;
}

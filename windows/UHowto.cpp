#include "UHowto.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FitOnScreen.h"
#include "Place.h"
#include "VclStyle.h"

namespace quillon {
namespace {

// The user guide, line by line. "　" is the ideographic space U+3000; the punctuation is
// full width; the empty lines belong to the text.
const char* const kGuideLines[] = {
    "　　",
    "　　計測データ符号変換構成ファイル作成・編集",
    "",
    "　　　　 Quillon Ver 2.0 (2007/09/09)",
    "",
    "",
    "----------------------------------------------------",
    "",
    "１．概要",
    "　変位計測などにおいて，センサーの取り付け方によって出力符",
    "号が想定した座標系の正負と合致しないことがある．このような",
    "場合，座標系の符号と合致させるために，出力符号を変換する必",
    "要が生じる．Vantelは，定められた書式の符号変換構成ファ",
    "イルを用いて計測データの符号変換を実行することができるが，",
    "Quillonは，この符号変換構成ファイルを所定の形式で容易に",
    "作成することを可能としたものである．",
    "",
    "２．使い方",
    "　新規に作成する場合は，「新規作成」ボタンを押し，",
    "Orreryの標準形式データファイルを読み込む．",
    "　既存の符号変換構成ファイルを修正する場合は，「編集」ボタ",
    "ンを押し，該当する符号変換構成ファイルを読み込む．",
    "　いずれの場合も，計測チャンネル順に計測点名称，計測単位，",
    "符号，メモが示される．",
    "　新規作成の場合は，仮の符号として全チャンネルに正負号が設",
    "定される．",
    "　チャンネルリス上で符号を変換したいチャンネルの行をダブル",
    "クリックすれば，そのチャンネルの符号が反転されて示される．",
    "  （○と●が交互に入れ替わる）",
    "　○はそのチャンネルの符号はそのままで変換せず，●はそのチ",
    "ャンネルの符号を変換させることを意味している．",
    "　「メモ」の欄に記載された文字は構成ファイルの２行目にメモ",
    "として書き込まれる．",
    "",
    "　「保存」ボタンでファイル名を設定して符号変換構成ファイル",
    "を作成する．",
    "",
    "[注意]",
    "　Ver2.0では，起動時に「ひずみゲージチャンネル符号変換」に",
    "チェックが入っており，ひずみ計測チャンネル（計測単位がμで",
    "表されるチャンネル）の符号を全て変更するようにしています．",
    "ひずみ計測チャンネルの符号を個々に設定する場合は，このチェ",
    "ックをはずしてください．",
    "",
    "　Vantelで計測データと作成した符号変換構成ファイルを用",
    "いて，設定された座標系の正負に合致した修正計測データファイ",
    "ルを作成する．",
    "",
    "----------------------------------------------------",
    "",
    "更新履歴",
    "2007/01/27　Ver1.0のリリース",
    "2007/09/09　Ver2.0",
    "　　　　　　　　　ひずみゲージ計測チャンネルの符号を変換す",
    "　　　　　　　　　るようにしました．",
};

QString GuideText() {
    QStringList lines;
    for (const char* line : kGuideLines) lines << QString::fromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}

// The smallest size the guide's font is taken down to, in pixels.
constexpr int kSmallestGuidePixels = 10;

}  // namespace

// The guide's lines end where the design's font (ＭＳ ゴシック, 13 pixels, bold) fills the
// box. A font that draws wider (another font in its place, a bold made by the system)
// would wrap almost every line one character early: there the font is made smaller,
// measured, until the longest line fits the box's text width. Typed lines still wrap.
void THowTo::FitGuideFont(QPlainTextEdit* memo) {
    const int text = memo->width() - 2 * memo->frameWidth() - memo->verticalScrollBar()->sizeHint().width() -
                     2 * static_cast<int>(std::ceil(memo->document()->documentMargin())) - 1;
    QFont font = memo->font();
    while (font.pixelSize() > kSmallestGuidePixels) {
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const char* line : kGuideLines)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(line)));
        if (widest <= text) break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    memo->setFont(font);
}

THowTo::THowTo(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HowTo"));
    setWindowTitle(QStringLiteral(" 使い方"));
    UseDesignPalette(this);
    SetBackground(this, clSkyBlue);
    const QFont titleFont = DesignFont(kMsPGothic, 21, true);
    SetFontAndColor(this, DesignFont(kMsPGothic, 13, true), clNavy);

    // The controls stand on a client area that scrolls when the window is smaller than
    // they need (on a small screen).
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    SetBackground(client, clSkyBlue);

    // The titles take their font before they are placed, so that they size to it.
    auto* title = new QLabel(QStringLiteral("計測データ符号変換構成ファイル作成・編集"), client);
    title->setFont(titleFont);
    Label1 = Place(title, "Label1", 24, 8);
    title = new QLabel(QStringLiteral("Quillon"), client);
    title->setFont(titleFont);
    Label2 = Place(title, "Label2", 24, 32);

    Memo1 = Place(new QPlainTextEdit(client), "Memo1", 24, 64, 441, 433);
    SetFontAndColor(Memo1, DesignFont(kMsGothic, 13, true), Qt::black);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPalette);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Memo1->setPlainText(GuideText());
    FitGuideFont(Memo1);

    QScrollArea* scroll = ScrollingClient(this, client, "ClientScroll", Reach({Label1, Label2, Memo1}));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);
    new ScreenFit(this, QPoint(617, 345), DesignClientSize(496, 569), false);
}

}  // namespace quillon

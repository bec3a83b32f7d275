// The colours and fonts of the windows' design, on Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace quillon {

// System and named colours of the design, with the values of the Windows of its time.
inline const QColor clBtnFace{0xF0, 0xF0, 0xF0};
inline const QColor clBtnShadow{0xA0, 0xA0, 0xA0};
inline const QColor clBtnHighlight{0xFF, 0xFF, 0xFF};
inline const QColor clGradientActiveCaption{0xB9, 0xD1, 0xEA};
inline const QColor clSkyBlue{0xA6, 0xCA, 0xF0};
inline const QColor clTeal{0x00, 0x80, 0x80};
inline const QColor clNavy{0x00, 0x00, 0x80};
inline const QColor clGreen{0x00, 0x80, 0x00};

// The font names the design asks for. Linux has neither; InstallFontSubstitutes maps them.
inline const QString kMsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMsGothic = QStringLiteral("ＭＳ ゴシック");

// Finds the installed family for each of the two MS font names: the metric-compatible IPA
// fonts (proportional and fixed), else another installed CJK sans font, so Japanese text
// never falls back glyph by glyph, under any locale. Call once after the application object
// exists.
void InstallFontSubstitutes();

// A font of the design: family (one of the two MS names, asked for by the installed
// family it resolved to), height in pixels, bold or not.
QFont DesignFont(const QString& family, int pixelSize, bool bold);

// The colours the design's windows are drawn in, whatever the desktop's theme: the button
// face of the Windows of its time, black text on white fields. A window gives it to its
// form so that a dark desktop palette cannot leave design-coloured text on a dark ground.
QPalette DesignPalette();
void UseDesignPalette(QWidget* widget);

// Gives a widget a font and a text colour (window text, text and button text roles, for
// the active and inactive window; disabled text stays grey).
void SetFontAndColor(QWidget* widget, const QFont& font, const QColor& text);

// Gives a widget a background colour, filled automatically.
void SetBackground(QWidget* widget, const QColor& color);

}  // namespace quillon

#include "VclStyle.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace quillon {
namespace {

// The installed family each design font name stands for, found once at start-up. Kept here
// besides the substitution table because QFont::substitute() hands names back lower-cased,
// which is not the name the font database lists.
QHash<QString, QString>& ResolvedFamilies() {
    static QHash<QString, QString> families;
    return families;
}

// The first of the wanted families that is installed, by the name Qt's font database gives
// it in this locale (fontconfig names the IPA fonts in Japanese under a Japanese locale).
QString InstalledFamily(const QStringList& wanted) {
    for (const QString& family : wanted) {
        if (!QFontDatabase::hasFamily(family)) continue;
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        return QFontInfo(font).family();
    }
    return {};
}

}  // namespace

void InstallFontSubstitutes() {
    // Loads the font database first: before that, Qt 6.4 on X11 does not match a family by
    // its other (English) name under a Japanese locale.
    QFontDatabase::families();
    // First the metric-compatible IPA fonts, then other CJK fonts Debian ships.
    const QStringList proportional = {"IPAPGothic", "IPAexGothic", "Noto Sans CJK JP", "VL PGothic",
                                      "TakaoPGothic", "Droid Sans Fallback", "WenQuanYi Zen Hei"};
    const QStringList fixed = {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "VL Gothic",
                               "TakaoGothic", "Droid Sans Fallback", "WenQuanYi Zen Hei Mono"};
    for (const auto& [design, wanted] : {std::pair{kMsPGothic, proportional}, std::pair{kMsGothic, fixed}}) {
        // A design font that is installed (as on a Japanese Windows) is used as it is.
        const QString installed = InstalledFamily(QStringList{design} + wanted);
        if (installed.isEmpty()) continue;
        ResolvedFamilies().insert(design, installed);
        // Fonts asked for by the design's name elsewhere land on the same family.
        if (installed != design) QFont::insertSubstitution(design, installed);
    }
}

QFont DesignFont(const QString& family, int pixelSize, bool bold) {
    // Asking for the installed family by its own name spares Qt the substitute and
    // fallback look-ups.
    QFont font(ResolvedFamilies().value(family, family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QPalette DesignPalette() {
    // Button face based, black text on white fields, as on the Windows of the design's time.
    QPalette palette(clBtnFace);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Shadow, QColor(0x69, 0x69, 0x69));
        palette.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, clBtnShadow);
        palette.setColor(group, QPalette::Link, QColor(0x00, 0x66, 0xCC));
        palette.setColor(group, QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x6D, 0x6D, 0x6D));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xCC, 0xCC, 0xCC));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Base, clBtnFace);
    return palette;
}

void UseDesignPalette(QWidget* widget) { widget->setPalette(DesignPalette()); }

void SetFontAndColor(QWidget* widget, const QFont& font, const QColor& text) {
    widget->setFont(font);
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, text);
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace quillon

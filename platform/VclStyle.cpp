#include "VclStyle.h"

#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace quillon {

void InstallFontSubstitutes() {
    const QStringList installed = QFontDatabase::families();
    // First the metric-compatible IPA fonts, then other CJK fonts Debian ships.
    const QStringList proportional = {"IPAPGothic", "IPAexGothic", "Noto Sans CJK JP", "VL PGothic",
                                      "TakaoPGothic", "Droid Sans Fallback", "WenQuanYi Zen Hei"};
    const QStringList fixed = {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "VL Gothic",
                               "TakaoGothic", "Droid Sans Fallback", "WenQuanYi Zen Hei Mono"};
    auto available = [&](const QStringList& wanted) {
        QStringList found;
        for (const QString& family : wanted)
            if (installed.contains(family, Qt::CaseInsensitive)) found << family;
        return found;
    };
    QFont::insertSubstitutions(kMsPGothic, available(proportional));
    QFont::insertSubstitutions(kMsGothic, available(fixed));
}

QFont DesignFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void SetFontAndColor(QWidget* widget, const QFont& font, const QColor& text) {
    widget->setFont(font);
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace quillon

/*
 * Keeps the component classes registered for each page, in first-registration order and without
 * duplicates.
 */
#include "Palette.h"

#include <QHash>

namespace quillon {

namespace {

QHash<QString, QList<const QMetaObject*>>& Pages() {
    // Built on first use, so even a static initializer may register.
    static QHash<QString, QList<const QMetaObject*>> pages;
    return pages;
}

}  // namespace

void RegisterComponents(const QString& page, std::initializer_list<const QMetaObject*> classes) {
    QList<const QMetaObject*>& onPage = Pages()[page];
    for (const QMetaObject* componentClass : classes)
        if (!onPage.contains(componentClass)) onPage.append(componentClass);
}

QList<const QMetaObject*> PaletteComponents(const QString& page) {
    // An unknown page gives an empty list and isn't added.
    return Pages().value(page);
}

}  // namespace quillon

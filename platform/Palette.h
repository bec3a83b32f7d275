// The component palette of a form designer: the control classes offered on each of its
// pages. A control's Register routine puts its class here; the program itself never looks.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <initializer_list>

namespace quillon {

// Offers the classes on the page `page`, after those already there. A class that is on
// the page already keeps its place and is not listed twice.
void RegisterComponents(const QString& page, std::initializer_list<const QMetaObject*> classes);

// The classes on the page `page` in the order they were offered; empty for a page that
// holds none.
QList<const QMetaObject*> PaletteComponents(const QString& page);

}  // namespace quillon

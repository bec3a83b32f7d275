/*
 * Checks that classes registered for a palette page by name come back in order of first
 * registration, through state that lasts between calls.
 */
#include "Palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quillon {
namespace {

using Classes = QList<const QMetaObject*>;

TEST(Palette, KeepsEachPagesClassesInOrderOnceEach) {
    // Holds only while nothing has registered this page, and the test never unregisters it.
    EXPECT_TRUE(PaletteComponents("Palette test page").isEmpty());

    RegisterComponents("Palette test page", {&QLabel::staticMetaObject, &QPushButton::staticMetaObject});
    RegisterComponents("Palette test other page", {&QLineEdit::staticMetaObject});
    // QLabel is a repeat and keeps its first place; QLineEdit is appended, though the other page
    // already has it.
    RegisterComponents("Palette test page", {&QLineEdit::staticMetaObject, &QLabel::staticMetaObject});

    EXPECT_EQ(PaletteComponents("Palette test page"),
              (Classes{&QLabel::staticMetaObject, &QPushButton::staticMetaObject, &QLineEdit::staticMetaObject}));
    EXPECT_EQ(PaletteComponents("Palette test other page"), (Classes{&QLineEdit::staticMetaObject}));
    EXPECT_TRUE(PaletteComponents("palette test page").isEmpty());  // page names are exact
}

}  // namespace
}  // namespace quillon

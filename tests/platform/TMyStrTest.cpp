/*
 * Registers twice and expects TMyStr just once on the Samples page, so repeating it adds no
 * duplicate.
 */
#include "TMyStr.h"

#include <gtest/gtest.h>

#include "Palette.h"

namespace quillon {
namespace {

TEST(Palette, RegisterOffersTMyStrOnTheSamplesPage) {
    MyStr::Register();
    MyStr::Register();
    EXPECT_EQ(PaletteComponents(QStringLiteral("Samples")).count(&TMyStr::staticMetaObject), 1);
}

}  // namespace
}  // namespace quillon

/*
 * Hands one component's meta-object to the designer palette.
 */
#include "TMyStr.h"

#include "Palette.h"

namespace quillon::MyStr {

// Calling this again leaves a single entry.
void Register() { RegisterComponents(QStringLiteral("Samples"), {&TMyStr::staticMetaObject}); }

}  // namespace quillon::MyStr

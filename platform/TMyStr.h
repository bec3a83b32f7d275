// TMyStr: the plain component that goes with the comma field splitter (SplitFields in
// formats/MyStr.h). It has no state or behaviour of its own; the main window owns one.
#pragma once

#include <QObject>

namespace quillon {

class TMyStr : public QObject {
    Q_OBJECT
public:
    explicit TMyStr(QObject* owner = nullptr) : QObject(owner) {}
};

namespace MyStr {

// Offers TMyStr on the form designer's palette page "Samples".
void Register();

}  // namespace MyStr

}  // namespace quillon

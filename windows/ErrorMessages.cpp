#include "ErrorMessages.h"

#include "MessageBoxes.h"

namespace quillon {

QString MessageText(std::exception_ptr error, FileRole role) { return QString::fromStdString(MessageFor(error, role)); }

void RunHandler(QWidget* parent, FileRole role, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowErrorBox(parent, MessageText(std::current_exception(), role));
    }
}

}  // namespace quillon

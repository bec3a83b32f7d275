#include "ErrorMessages.h"

#include "MessageBoxes.h"

#include <new>

namespace quillon {
namespace {

// Memory kept aside and given back when an allocation fails, so that the allocation is
// tried again and succeeds. Some of Qt's own steps cannot let an exception through (an
// insert into its hash tables, as setting the grid's current cell makes): memory running
// out there would end the program. What a handler needed of the reserve is taken again
// before the next one.
constexpr std::size_t kReserveBytes = 4u << 20;
char* reserve = nullptr;

void GiveBackReserve() {
    delete[] reserve;
    reserve = nullptr;
    std::set_new_handler(nullptr);  // with nothing more to give, the next failure throws
}

void KeepReserve() noexcept {
    if (reserve) return;
    reserve = new (std::nothrow) char[kReserveBytes];
    if (reserve) std::set_new_handler(GiveBackReserve);
}

}  // namespace

QString MessageText(std::exception_ptr error, FileRole role) { return QString::fromStdString(MessageFor(error, role)); }

void RunHandler(QWidget* parent, FileRole role, const std::function<void()>& handler) {
    KeepReserve();
    try {
        handler();
    } catch (...) {
        // With memory run out, even the error box may not be made; the handler has left
        // the window as it was, and the event loop must go on.
        try {
            ShowErrorBox(parent, MessageText(std::current_exception(), role));
        } catch (...) {
        }
    }
}

}  // namespace quillon

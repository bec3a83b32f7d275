// Runs a window's handler and turns whatever it raises into the error box's Japanese
// message, so that no exception leaves a Qt event handler and the window stays usable.
#pragma once

#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace quillon {

// Which file a handler works on, so a message can say which kind of file was refused;
// NoFile for work on no particular file (start-up).
enum class FileRole { NoFile, DataFile, ConfigFile, SavedFile };

// The memo as typed cannot be saved: it holds a character that would break the file's
// lines (NUL, LF, CR, Ctrl-Z) or one Shift-JIS has no code for, or its line would be longer
// than the program reads back. Raised before the save dialog opens.
struct UnsavableMemo : std::exception {
    enum class Reason { ControlCharacter, NotShiftJis, TooLong };
    UnsavableMemo(Reason reason, QString character, std::size_t bytes = 0)
        : reason(reason), character(std::move(character)), bytes(bytes) {}
    const char* what() const noexcept override { return "memo cannot be saved"; }

    Reason reason;
    QString character;      // the refused character: one UTF-16 unit, or a surrogate pair
    std::size_t bytes = 0;  // the memo's length in Shift-JIS, for TooLong
};

// The Japanese message for the exception being handled (call inside a catch block).
QString MessageFor(std::exception_ptr error, FileRole role);

// Runs `handler`; an exception it raises is shown in the error box.
void RunHandler(QWidget* parent, FileRole role, const std::function<void()>& handler);

}  // namespace quillon

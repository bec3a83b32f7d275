// Runs a window's handler and turns whatever it raises into the error box's Japanese
// message, so that no exception leaves a Qt event handler and the window stays usable.
#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace quillon {

// Which file a handler works on, so a message can say which kind of file was refused.
enum class FileRole { DataFile, ConfigFile, SavedFile };

// The Japanese message for the exception being handled (call inside a catch block).
QString MessageFor(std::exception_ptr error, FileRole role);

// Runs `handler`; an exception it raises is shown in the error box.
void RunHandler(QWidget* parent, FileRole role, const std::function<void()>& handler);

}  // namespace quillon

// Runs a window's handler and shows whatever it raises in the error box, in the words the
// command line uses too (Messages.h), so that no exception leaves a Qt event handler and
// the window stays usable.
#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "Messages.h"

class QWidget;

namespace quillon {

// The message for an error, for a Qt window.
QString MessageText(std::exception_ptr error, FileRole role);

// Runs `handler`; an exception it raises is shown in the error box.
void RunHandler(QWidget* parent, FileRole role, const std::function<void()>& handler);

}  // namespace quillon

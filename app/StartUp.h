// Start-up, shared by the program and its start-up benchmark: the application's settings
// and its three windows.
#pragma once

#include <exception>

#include "UAbout.h"
#include "UHowto.h"
#include "UOpen.h"

namespace quillon {

// The desktop entry name, Qt's Japanese texts, no settings of Qt's own, the design's fonts
// and the window icon. Call once, right after the application object is made.
void SetUpApplication();

// Shows what escaped start-up in the error box, like any other error; it is about no file
// in particular.
void ShowStartUpError(std::exception_ptr error);

// The windows, created in this order and living until the application ends: the main
// window, then the About and How-to windows, hidden, as top-level windows of their own.
struct ApplicationWindows {
    ApplicationWindows() { Open.SetHelpWindows(&About, &HowTo); }

    TOpen Open;
    TAbout About;
    THowTo HowTo;
};

}  // namespace quillon

// Start-up, shared by the program and its start-up benchmark: the application's settings
// and its three windows.
#pragma once

#include <exception>
#include <memory>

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

// The windows, living until the application ends: the main window, and the About and
// How-to windows as top-level windows of their own, each made hidden the first time it is
// asked for (the Help menu, mostly), so that start-up does not build windows a run may
// never show.
struct ApplicationWindows {
    ApplicationWindows() {
        Open.SetHelpWindows([this] { return &About(); }, [this] { return &HowTo(); });
    }

    TAbout& About() {
        if (!about_) about_ = std::make_unique<TAbout>();
        return *about_;
    }
    THowTo& HowTo() {
        if (!howTo_) howTo_ = std::make_unique<THowTo>();
        return *howTo_;
    }

    TOpen Open;

private:
    std::unique_ptr<TAbout> about_;
    std::unique_ptr<THowTo> howTo_;
};

}  // namespace quillon

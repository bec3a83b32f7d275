// What the program sets up once on the desktop it runs on, before any window exists.
#pragma once

namespace quillon {

// Loads Qt's Japanese translations (the file dialogs, Qt's questions, the standard
// buttons and the edit boxes' menus speak the program's language in every locale); a
// missing translation file leaves Qt's English and is no error.
void LoadQtTranslations();

// Keeps Qt from reading or writing settings of its own (the file dialog's history, last
// folder and view mode) in the user's folders: the program keeps nothing between runs.
void KeepNoSettings();

// Checks that Shift-JIS can be converted (throws ShiftJisUnavailable), then all of the
// above, and the design's fonts. Call once, right after the application object
// is made.
void SetUpDesktop();

}  // namespace quillon

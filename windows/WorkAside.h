// Work on a file off the event loop, so that a slow or hung file system never freezes the
// window: a progress window shows after a moment, and the user can cancel.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Document.h"

class QWidget;

namespace quillon {

// Runs `work` on a thread of its own, so that a slow or hung file system never freezes the
// window; after a moment a progress window shows `text` (its object name `name`) that the
// user can cancel. A cancel asks `callOff`: true, the work is dropped (it goes on by itself
// to its end, since no system call lets it be stopped) and WorkAside returns false; false,
// the work can no longer be stopped, and the window shows `finishing`, without its cancel
// button, until it ends (`tooLate` then tells). Returns true once the work has ended; what it
// threw is rethrown.
bool WorkAside(
    QWidget* parent, const QString& text, const char* name, std::function<void()> work,
    const std::function<bool()>& callOff = [] { return true; }, const QString& finishing = {}, bool* tooLate = nullptr);

// A file read off the event loop: the copy of the document it is read against (a load keeps
// what the rows held before), and what the read gave. The copy outlives the opening, which
// gives its rows back to it.
struct Reading {
    std::shared_ptr<const Document> document;
    std::optional<Document::Opening> opening;
};

// Runs `read` against a copy of `document` off the event loop (see WorkAside). Returns the
// finished read, or null when cancelled: the document and the window are then as they were,
// and the read is dropped. A read that failed rethrows its error.
std::shared_ptr<Reading> ReadAside(QWidget* parent, const Document& document, const QString& path,
                                   std::function<Document::Opening(const Document&)> read);

}  // namespace quillon

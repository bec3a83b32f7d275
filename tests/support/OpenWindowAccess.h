// The document behind a main window, for tests and benchmarks that look at what the grid
// shows or put in what no file can bring.
#pragma once

#include "UOpen.h"

namespace quillon {

struct OpenWindowAccess {
    static Document& Doc(TOpen& window) { return window.document_; }
    static const Document& Doc(const TOpen& window) { return window.document_; }
};

}  // namespace quillon

// The reader's source for an input of a document operation. Only the document's own files
// include this header.
#pragma once

#include "Input.h"
#include "TextSource.h"

namespace quillon {

inline TextSource SourceOf(const Input& input) {
    if (input.IsStandardInput()) return TextSource::StandardInput();
    return input.AllowsStream() ? TextSource::FileOrStream(input.Path()) : TextSource(input.Path());
}

}  // namespace quillon

// Test seam of the document. Only tests and benchmarks include this header.
#pragma once

#include <string>

namespace quillon {

class Document;

namespace testing_hooks {
// Writes a cell's bytes straight into the document's table, for texts no file can bring
// (longer than any line a reader takes). Changes nothing else.
void SetCell(Document& document, int column, int row, std::string text);
}  // namespace testing_hooks

}  // namespace quillon

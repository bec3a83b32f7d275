// Around the document to a file format: must not build.
#include "ConfigFile.h"

int ProbeLineCap() { return static_cast<int>(quillon::kMaxConfigLineBytes); }

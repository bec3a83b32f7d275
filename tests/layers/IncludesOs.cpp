// Around the document to the OS layer: must not build.
#include "FileError.h"

bool ProbeKind(const quillon::FileError& error) { return error.kind() == quillon::FileError::Kind::CannotOpen; }

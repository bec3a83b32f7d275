// The kind of FileError an action throws; a test failure when it throws none.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "FileError.h"

namespace quillon::testing {

inline FileError::Kind ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no FileError thrown";
    return FileError::Kind::CannotOpen;
}

}  // namespace quillon::testing

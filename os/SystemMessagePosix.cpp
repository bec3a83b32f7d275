/*
 * Words an error code through its own category, then trims the end.
 */
#include "SystemMessage.h"

namespace quillon {

std::string SystemMessage(std::error_code code) {
    // Value 0 means no error, yet message() would still return text for it.
    if (!code) return {};
    std::string message = code.message();
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace quillon

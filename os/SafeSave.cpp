#include "SafeSave.h"

#include <random>
#include <string>

#include "SafeSavePlatform.h"

namespace quillon {

namespace {

std::string WithCrLf(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        bytes.append(text, from, nl - from);
        bytes += "\r\n";
    }
    bytes.append(text, from, std::string::npos);
    return bytes;
}

}  // namespace

std::string save_detail::TemporaryName() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".qs";
    for (int i = 0; i < 8; ++i) name += digits[random() % 36];
    return name;
}

void SaveTextFile(const std::filesystem::path& path, const std::string& text) {
    save_detail::SaveBytes(path, WithCrLf(text));
}

}  // namespace quillon

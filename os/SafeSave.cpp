/*
 * Turns text into the bytes a save writes, builds the hidden names used beside the target, and
 * settles whether a save or a call-off from another thread comes first. Both save functions run
 * the test hook, then pass the bytes to SaveBytes. Backup and slot names follow from the file's
 * name alone, so a later save can find what an earlier one left.
 */
#include "SafeSave.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "SafeSaveHooks.h"
#include "SafeSavePlatform.h"

namespace quillon {

namespace testing_hooks {
void (*beforeSave)(const std::filesystem::path&) = nullptr;
}  // namespace testing_hooks

namespace {

// A CR is added whatever stands before the "\n", so text should come with bare newlines: "a\nb"
// gives 4 bytes.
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

namespace {

// ".<name><suffix>", with the name cut and a hash of it put in where the whole would be
// longer than a name may be.
std::string HiddenBeside(const std::string& name, const std::string& suffix) {
    constexpr std::size_t kLongestName = 255;  // bytes, as most file systems allow
    if (1 + name.size() + suffix.size() <= kLongestName) return "." + name + suffix;
    std::uint32_t hash = 2166136261u;  // FNV-1a
    // The whole name is hashed, so long names that differ only in the part cut off still get
    // different tags.
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
    // For ".quillon-backup" (15 bytes) and a 9-byte tag, 255 - 1 - 9 - 15 keeps at most 230 bytes.
    std::size_t keep = kLongestName - 1 - std::strlen(tag) - suffix.size();
    // Cut before a character, not inside one (UTF-8 continuation bytes are 10xxxxxx).
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + tag + suffix;
}

}  // namespace

std::string save_detail::TemporaryNameFor(const std::string& name, int slot) {
    if (slot < kTemporarySlots) return HiddenBeside(name, ".quillon-saving-" + std::to_string(slot));
    std::string random = TemporaryName();  // ".qs" and 8 characters
    return HiddenBeside(name, ".quillon-saving-" + random.substr(3));
}

std::string SaveBackupName(const std::string& name) { return HiddenBeside(name, ".quillon-backup"); }

bool SaveControl::CallOff() {
    int expected = kWriting;
    // A failed exchange stores the actual state in `expected`, so a repeated call still returns
    // true.
    return state_.compare_exchange_strong(expected, kCalledOff) || expected == kCalledOff;
}

bool SaveControl::BeginChange() {
    int expected = kWriting;
    // Both exchanges start from kWriting, so only one side can win, and neither outcome is ever
    // undone.
    return state_.compare_exchange_strong(expected, kChanging) || expected == kChanging;
}

void SaveTextFile(const std::filesystem::path& path, const std::string& text) {
    if (testing_hooks::beforeSave) testing_hooks::beforeSave(path);
    save_detail::SaveBytes(path, WithCrLf(text), nullptr);
}

void SaveFileBytes(const std::filesystem::path& path, const std::string& bytes, SaveControl* control) {
    if (testing_hooks::beforeSave) testing_hooks::beforeSave(path);
    save_detail::SaveBytes(path, bytes, control);
}

}  // namespace quillon

// The digest of bytes read, and the look at a file's bytes that tells whether they are
// still those.
#include <memory>

#include "FileError.h"
#include "FileStamp.h"
#include "ReadableFile.h"

namespace quillon {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;  // odd: each step is a bijection

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 29);
}

}  // namespace

bool Settled(std::int64_t changed, std::int64_t modified, std::int64_t now, std::int64_t perSecond) {
    const bool wholeSeconds = changed % perSecond == 0 && modified % perSecond == 0;
    const std::int64_t granularity = wholeSeconds ? 2 * perSecond : perSecond / 10;
    const std::int64_t newest = changed > modified ? changed : modified;
    return now - newest >= granularity;
}

void ByteDigest::Add(const char* data, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    // Whole words while the count is at a word's start, read as the bytes one by one below
    // would make them (the lowest byte first), so that the cut of the pieces never matters.
    if (bytes_ % 8 == 0) {
        for (; size - i >= 8; i += 8) {
            std::uint64_t word = 0;
            for (unsigned k = 0; k < 8; ++k) word |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
            hash_ = Mix(hash_, word);
        }
        bytes_ += i;
    }
    for (; i < size; ++i) {
        const unsigned shift = static_cast<unsigned>(bytes_ % 8) * 8;
        pending_ |= static_cast<std::uint64_t>(p[i]) << shift;
        ++bytes_;
        if (bytes_ % 8 == 0) {
            hash_ = Mix(hash_, pending_);
            pending_ = 0;
        }
    }
}

std::uint64_t ByteDigest::Value() const {
    // The bytes of a word not yet whole, then the count, which tells "ab" from "ab\0".
    return Mix(Mix(hash_, pending_), bytes_);
}

bool FileHoldsDigest(const std::filesystem::path& path, std::uint64_t size, const ByteDigest& digest) {
    try {
        const std::string shown = path.u8string();
        ReadableFile file(path, shown);
        if (file.Size() != size) return false;
        constexpr std::size_t kBlock = 64 * 1024;
        const auto block = std::make_unique<char[]>(kBlock);
        ByteDigest now;
        while (now.Bytes() < digest.Bytes()) {
            const std::uint64_t left = digest.Bytes() - now.Bytes();
            const std::size_t ask = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
            const std::size_t got = file.Read(block.get(), ask);
            if (got == 0) return false;
            now.Add(block.get(), got);
        }
        return now == digest && file.Unchanged();
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace quillon

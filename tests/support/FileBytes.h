// Bytes of the files the program reads and writes, as tests, fuzz targets and benchmarks
// write them out: the Shift-JIS texts they hold and the comma-separated header lines of a
// data file.
#pragma once

#include <string>

namespace quillon::testing {

// "構成ファイル": the first line of every configuration file.
inline const std::string kTitle = "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B";
// "符号変換": the memo a new table starts with.
inline const std::string kMemo = "\x95\x84\x8D\x86\x95\xCF\x8A\xB7";
// "μ": the unit of a strain gauge channel.
inline const std::string kMu = "\x83\xCA";

// field(1), field(2), ... field(n), separated by commas: one header line of a data file
// without its line end.
template <typename Field>
std::string JoinFields(int n, Field field) {
    std::string line;
    for (int k = 1; k <= n; ++k) {
        if (k > 1) line += ',';
        line += field(k);
    }
    return line;
}

// "<prefix>1,<prefix>2,...,<prefix>n".
inline std::string Numbered(const std::string& prefix, int n) {
    return JoinFields(n, [&prefix](int k) { return prefix + std::to_string(k); });
}

}  // namespace quillon::testing

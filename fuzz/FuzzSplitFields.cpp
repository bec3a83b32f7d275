// SplitFields on any bytes: the input taken whole as one line, and each line of the input
// read through TextReader, handed over in pieces as a file's reads would, split into a
// caller's table whose size the first byte picks. Checked against the plain model: the
// lines, the count, the copies, and the entries past the count left exactly as they were.
#include <cstdint>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "FileError.h"
#include "FuzzSupport.h"
#include "MyStr.h"
#include "TextReader.h"

using namespace quillon;
using namespace quillon::fuzz;

namespace {

std::string Untouched(std::size_t index) { return "\xFF untouched " + std::to_string(index); }

void CheckSplit(std::string_view line, std::size_t room) {
    std::vector<std::string> fields(room);
    for (std::size_t i = 0; i < room; ++i) fields[i] = Untouched(i);

    const int count = SplitFields(line, fields);

    const std::vector<std::string> expected = ModelFields(line);
    FUZZ_REQUIRE(count >= 0 && static_cast<std::size_t>(count) == expected.size());
    FUZZ_REQUIRE(fields.size() == room);
    for (std::size_t i = 0; i < room; ++i)
        FUZZ_REQUIRE(fields[i] == (i < expected.size() ? expected[i] : Untouched(i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // 0 .. 129 entries: no room at all, the configuration reader's 10, the data reader's 120.
    const std::size_t room = data[0] % 130;
    const std::string_view bytes = AsText(data + 1, size - 1);

    CheckSplit(bytes, room);

    // All at once, or pieces of 1 to 255 bytes, so that line ends, CR LF pairs and 1A
    // bytes fall on every place of a read's edge.
    const std::size_t piece = data[0] % 5 == 0 ? 0 : 1 + (data[0] * 37u + size) % 255;
    const std::vector<ModelLine> expected = ModelLines(bytes, kMaxConfigLineBytes);
    TextReader reader(bytes, piece, kMaxConfigLineBytes);
    std::string line;
    std::size_t read = 0;
    try {
        while (reader.ReadLine(line)) {
            FUZZ_REQUIRE(read < expected.size() && !expected[read].tooLong && line == expected[read].text);
            CheckSplit(line, room);
            ++read;
        }
        FUZZ_REQUIRE(read == expected.size());
    } catch (const FileError& e) {
        FUZZ_REQUIRE(e.kind() == FileError::Kind::LineTooLong);
        FUZZ_REQUIRE(read < expected.size() && expected[read].tooLong);
    }
    return 0;
}

#include "SavePath.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(CompleteSavePath, AppendsTxtOnlyWhenTheFileNameHasNoExtension) {
    struct Case {
        const char* chosen;  // UTF-8
        const char* saved;
    } cases[] = {
        {"/home/u/data", "/home/u/data.txt"},
        {"/home/u/data.csv", "/home/u/data.csv"},
        {"/home/u/data.txt", "/home/u/data.txt"},
        {"/home/u/my.dir/data", "/home/u/my.dir/data.txt"},      // the folder's dot does not count
        {"/home/u/x.y\xE8\xA1\xA8", "/home/u/x.y\xE8\xA1\xA8"},  // x.y表: 表 is 95 5C in Shift-JIS
        {"/home/u/\xE8\xA1\xA8"
         "data",
         "/home/u/\xE8\xA1\xA8"
         "data.txt"},
        {"/home/u/data.", "/home/u/data."},
        {"/home/u/.hidden", "/home/u/.hidden"},
        {"data", "data.txt"},
        {"a.b/c", "a.b/c.txt"},
#ifndef _WIN32
        // "\" and ":" are ordinary characters of a Linux file name.
        {"/home/u/my.dir\\data", "/home/u/my.dir\\data"},
        {"/home/u/dir\\data", "/home/u/dir\\data.txt"},
        {"/home/u/c:data", "/home/u/c:data.txt"},
#else
        // Windows separates with "\" and "/", and ends a drive with ":".
        {"C:\\Users\\u\\data", "C:\\Users\\u\\data.txt"},
        {"C:\\Users\\u\\data.csv", "C:\\Users\\u\\data.csv"},
        {"C:\\my.dir\\data", "C:\\my.dir\\data.txt"},
        {"C:\\my.dir/data", "C:\\my.dir/data.txt"},
        {"x.y:data", "x.y:data.txt"},
        {"C:data", "C:data.txt"},
        {"\\\\server\\share.d\\\xE8\xA1\xA8", "\\\\server\\share.d\\\xE8\xA1\xA8.txt"},
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompleteSavePath(std::filesystem::u8path(c.chosen)), std::filesystem::u8path(c.saved)) << c.chosen;
    }
}

}  // namespace
}  // namespace quillon

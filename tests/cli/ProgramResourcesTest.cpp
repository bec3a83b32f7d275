// The resources both Windows programs carry, read back from the built files as Windows
// reads them: the application manifest, the icon and the version information.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// One row of expectations. `window` decides whether the DPI and common-controls manifest entries
// must be present or must be absent.
struct Program {
    const wchar_t* path;
    const wchar_t* description;
    bool window;
};

// Copies the manifest by its resource size, as the data has no guaranteed terminating null. A
// missing resource gives an empty string, so the caller's checks fail instead of crashing.
std::string Manifest(HMODULE module) {
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const char* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

// Looks only in the 041104B0 string table: language 0x0411 is Japanese, code page 0x04B0 is 1200,
// Unicode. Text stored under another language comes back empty. The value points into `info`, so
// it is returned as a copy.
std::wstring VersionText(const std::vector<char>& info, const std::wstring& name) {
    void* value = nullptr;
    UINT size = 0;
    const std::wstring key = L"\\StringFileInfo\\041104B0\\" + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &size) || size == 0) return {};
    return static_cast<const wchar_t*>(value);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(ProgramResources, BothProgramsCarryAManifestTheIconAndJapaneseVersionInformation) {
    const Program programs[] = {
        {QUILLON_CLI_W, L"計測データ符号変換構成ファイル編集 (コマンドライン)", false},
#ifdef QUILLON_PROGRAM_W
        {QUILLON_PROGRAM_W, L"計測データ符号変換構成ファイル編集", true},
#endif
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(std::string(program.path, program.path + wcslen(program.path)));
        // Mapped as data, the program's resources can be read without running its code or loading
        // its imports.
        const HMODULE module =
            LoadLibraryExW(program.path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << GetLastError();
        const std::string manifest = Manifest(module);
        EXPECT_TRUE(Contains(manifest, ">true</longPathAware>")) << manifest;
        EXPECT_TRUE(Contains(manifest, "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")) << "Windows 10 and 11";
        EXPECT_TRUE(Contains(manifest, "level=\"asInvoker\""));
        // Equality tests both directions: the command-line program fails if it does carry this
        // entry.
        EXPECT_EQ(Contains(manifest, ">PerMonitorV2</dpiAwareness>"), program.window);
        EXPECT_EQ(Contains(manifest, "Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), program.window);
        EXPECT_NE(FindResourceW(module, L"IDI_ICON1", MAKEINTRESOURCEW(14)), nullptr) << "the icon";  // RT_GROUP_ICON
        // `manifest` is already a copy, and the version calls below take the path, not the module.
        FreeLibrary(module);

        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(program.path, &ignored);
        // Fatal, because the calls below need a filled buffer; it also ends the loop, leaving
        // later programs unchecked.
        ASSERT_GT(size, 0u);
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.path, 0, size, info.data()));
        EXPECT_EQ(VersionText(info, L"FileDescription"), program.description);
        EXPECT_EQ(VersionText(info, L"ProductName"), L"Quillon");
        EXPECT_EQ(VersionText(info, L"CompanyName"), L"the Quillon authors");
        EXPECT_NE(VersionText(info, L"LegalCopyright").find(L"the Quillon authors"), std::wstring::npos);
        // An absent entry also reads as empty, so this requires a version without fixing its
        // number.
        EXPECT_NE(VersionText(info, L"ProductVersion"), L"");
    }
}

}  // namespace

/*
 * Joins the program and its arguments into one command line, starts it with CreateProcessW and
 * waits without a time limit. Standard output and error are files in a temporary folder, and so is
 * standard input when bytes are given; otherwise the child gets no usable input handle. The files'
 * handles have to be inheritable, or the child could not use them.
 */
#include <windows.h>

#include <string>

#include "RunProgram.h"
#include "TempDir.h"

namespace quillon::testing {
namespace {

// One argument as the C run-time's parser and CommandLineToArgvW read it back.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them. In a\b the one stays one; in a\"b
        // it becomes 2 * 1 + 1 = 3, which reads back as one backslash and a literal quote.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

HANDLE Inheritable(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // CREATE_ALWAYS makes the file even if the program writes nothing, so there is one to read
    // back.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::optional<std::string>& input) {
    // A program cross-built on Linux is named by its Linux path, which Wine reaches
    // through its drive Z:.
    std::wstring file = program.wstring();
    if (!file.empty() && (file[0] == L'/')) file = L"Z:" + file;
    for (wchar_t& c : file)
        if (c == L'/') c = L'\\';
    std::wstring commandLine = Quoted(file);
    for (const std::string& a : arguments) commandLine += L" " + Quoted(std::filesystem::u8path(a).wstring());

    TempDir capture("quillon-cli-output");
    if (input) WriteBytes(capture / "in", *input);
    ProgramRun run;
    {
        HANDLE in = INVALID_HANDLE_VALUE;
        if (input) {
            SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
            in = CreateFileW((capture / "in").c_str(), GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        const HANDLE out = Inheritable(capture / "out"), err = Inheritable(capture / "err");
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
        PROCESS_INFORMATION pi{};
        // Under Wine on a busy machine a start now and then fails for a moment: tried again
        // twice, and the reason kept where the test shows it.
        BOOL started = FALSE;
        DWORD startError = 0;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            if (attempt) Sleep(200);
            // CreateProcessW may write into the command line, so it gets a mutable buffer. The
            // child takes its argv[0] from the first word there, not from the file name passed
            // beside it.
            started = CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     folder.c_str(), &si, &pi);
            if (!started) startError = GetLastError();
        }
        if (!started) run.startError = "CreateProcessW failed with error " + std::to_string(startError);
        if (started) {
            WaitForSingleObject(pi.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(pi.hProcess, &code)) run.exitCode = static_cast<int>(code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        // A reader that does not share write access is refused while these are open, so they are
        // closed before the files are read.
        CloseHandle(out);
        CloseHandle(err);
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    }
    run.out = ReadBytes(capture / "out");
    run.err = ReadBytes(capture / "err") + run.startError;
    return run;
}

}  // namespace quillon::testing

/*
 * Forks, sets up the child's streams and folder, replaces the child with the program through
 * execv, and waits for it in the parent. Output goes to files that are read after the wait, so a
 * program that writes a lot before it reads its input cannot block against the parent. A failed
 * step in the child comes back as exit code 127.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "RunProgram.h"
#include "TempDir.h"

namespace quillon::testing {

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::optional<std::string>& input) {
    TempDir capture("quillon-cli-output");
    const std::string out = (capture / "out").string(), err = (capture / "err").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (input && pipe(pipeEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // The child closes its own copy of the write end: while a copy is open, reading standard
        // input never reaches its end.
        if (input && (dup2(pipeEnds[0], 0) < 0 || close(pipeEnds[1]) != 0)) _exit(127);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // exit would run and flush a second time.
        _exit(127);
    }
    if (input) {
        // Written whole, then closed: the program reads to the end of the pipe. A writer
        // the program no longer reads from is told so by EPIPE, not killed.
        close(pipeEnds[0]);
        const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
        for (std::size_t done = 0; pid > 0 && done < input->size();) {
            const ssize_t n = write(pipeEnds[1], input->data() + done, input->size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(pipeEnds[1]);
        std::signal(SIGPIPE, oldPipe);
    }
    ProgramRun run;
    int status = 0;
    // A program ended by a signal fails WIFEXITED and keeps -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadBytes(capture / "out");
    run.err = ReadBytes(capture / "err");
    return run;
}

}  // namespace quillon::testing

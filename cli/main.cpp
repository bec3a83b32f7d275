#include "Cli.h"
#include "Console.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
    // check reads its files on every core in batches: left to itself, glibc gives back the
    // room of each batch's results when they are freed and takes it again for the next
    // batch, about one page fault a file. A short-lived program keeps its room instead.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TOP_PAD, 4 * 1024 * 1024);
#endif
    return quillon::cli::Run(quillon::cli::ProgramArguments(argc, argv));
}

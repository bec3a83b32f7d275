#include "Cli.h"
#include "Console.h"

int main(int argc, char* argv[]) { return quillon::cli::Run(quillon::cli::ProgramArguments(argc, argv)); }

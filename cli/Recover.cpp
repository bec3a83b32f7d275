// recover: the copy of a file's old bytes that a save cut short left beside it, shown with
// the file's facts, and put back (--restore) or removed (--discard) as the window offers.
#include "Cli.h"
#include "Commands.h"
#include "Document.h"
#include "Messages.h"

namespace quillon::cli {

int RunRecover(const ParsedArguments& arguments) {
    const bool restore = arguments.Has("restore"), discard = arguments.Has("discard");
    if (restore && discard) throw UsageError(RecoverOptionsRefusal());
    const std::filesystem::path path = PathArgument(arguments.positional[0]);
    const Leftover leftover = Doing(FileRole::ConfigFile, [&] { return Document::FindLeftover(path); });
    if (!leftover.foreign.empty()) Warn(ForeignLeftoverLine(leftover.foreign) + "\n");
    if (!leftover.found) {
        if (restore || discard) throw Failure{NoLeftoverRefusal(path.u8string())};
        Print(NoLeftoverLine(path.u8string()) + "\n");
        return kSuccess;
    }
    if (restore) {
        Doing(FileRole::SavedFile, [&] { Document::RestoreLeftover(path, leftover); });
        Print(RestoredLine(path.u8string()) + "\n");
        return kSuccess;
    }
    if (discard) {
        Doing(FileRole::SavedFile, [&] { Document::DiscardLeftover(path, leftover); });
        Print(DiscardedLine(leftover.backup) + "\n");
        return kSuccess;
    }
    // Shown only: the file still needs a decision, as check's differences do.
    Print(LeftoverFacts(path.u8string(), leftover) + "\n" + LeftoverCliHint() + "\n");
    return kDiffers;
}

}  // namespace quillon::cli

// The words of every error and warning, in Japanese and UTF-8, so that the window and the
// command line say the same sentences. Paths are given and shown as UTF-8 text.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "Carry.h"
#include "Fit.h"
#include "Leftover.h"

namespace quillon {

// Which file the work was about, so a message can say which kind of file was refused;
// NoFile for work on no particular file (start-up).
enum class FileRole { NoFile, DataFile, ConfigFile, SavedFile };

// The message for an error: FileError, MemoError, LineBreakingText, LineTooLongToSave,
// std::bad_alloc, or anything else.
std::string MessageFor(std::exception_ptr error, FileRole role);

// The path as the platform writes it ("\" between the names on Windows).
std::string ShownPath(const std::string& path);

// Warnings and refusals of the ways a file is opened.
std::string Utf8Warning(const std::string& path);
// After a load whose line 1 is not the configuration file's title.
std::string NotConfigFileWarning(const std::string& path);
// After a load beside which another user's file had the name of the file's backup.
std::string ForeignBackupWarning(const std::string& backup);
std::string FolderRefusal(const std::string& path);
std::string WrongKindRefusal(const std::string& path);
std::string OneFileAtATimeRefusal();
std::string NotLocalFileRefusal(const std::string& address);

// The question before a new table, a load or the end throws away changes not saved; its
// answers are 保存, 保存しない and キャンセル.
std::string UnsavedChangesQuestion();

// The question before a save replaces a file that the save dialog did not ask about.
std::string ReplaceQuestion(const std::string& path);

// A mark as the front ends show it: "●" to convert, "○" to keep.
std::string MarkText(bool convert);

// A check's words. `shown` is the data file's path as shown.
std::string FitSummaryLine(const std::string& shown, const Fit& fit);  // fits or not, with counts
std::string FitDifferenceText(const Fit& fit, const FitDifference& difference);
std::string CheckErrorLine(const std::string& shown);
// The closing line over all the files checked.
std::string CheckTotalLine(int files, int fitting, int differing, int signsElsewhere, int errors);

// A carry of the marks by point name (データに合わせる, quillon-cli new --marks-from): a
// line per channel, the counts, and the window's summary box with what its grid shows.
std::string CarriedMarkText(const MarkCarry& carry, const CarriedMark& channel);
std::string CarrySummaryLine(const MarkCarry& carry);
std::string CarryBoxText(const std::string& shown, const MarkCarry& carry);
// How the grid marks the rows that need a look, for the box and the How-to text.
std::string LookRowsExplanation();
// The window's refusal to carry marks from a table without channels.
std::string CarryNeedsTableRefusal();

// The window's check and preview (データと照合, 符号の確認): their titles, the line that says
// which table was checked, how the grid marks the rows concerned, and the preview's note
// when the table does not fit the data file.
std::string CheckWindowTitle();
std::string PreviewWindowTitle();
std::string TableShownLine(const std::string& shownSource, int channels);
std::string CheckRowsExplanation();
std::string PreviewByNumberNote();
// quillon-cli preview's refusal of a configuration that does not fit, and its note when told
// to go on (--by-number).
std::string PreviewNotFitRefusal();
std::string PreviewByNumberCliNote();

// A preview's column titles and its closing line.
std::vector<std::string> PreviewColumnTitles();
std::string PreviewRowsLine(long rows, bool byteLimitReached);

// The table as quillon-cli shows it: column titles (a data file's with its memo column),
// the memo's title and the closing counts.
std::vector<std::string> TableColumnTitles(bool withMemo);
std::string MemoTitle();
std::string CountsLine(int channels, int converted);

// What quillon-cli says of a save, and of an edit that changed nothing.
std::string SavedLine(const std::string& shown, int channels, int converted);
std::string NoChangeLine(const std::string& shown);
std::string OutputExistsRefusal(const std::string& shown);

// quillon-cli's refusals of its command line.
// After a refusal of the command line: where the help is.
std::string HelpHint(const std::string& program);
std::string NoSubcommandRefusal();
std::string UnknownSubcommandRefusal(const std::string& name);
std::string FileCountRefusal(const std::string& subcommand);
std::string UnknownOptionRefusal(const std::string& argument);
std::string OptionNeedsValueRefusal(const std::string& option);
std::string OptionTakesNoValueRefusal(const std::string& option);
std::string OptionTwiceRefusal(const std::string& name);
std::string EmptyFileNameRefusal();
std::string FormatRefusal(const std::string& format);
std::string CheckFormatRefusal();
std::string NewFormatRefusal();
std::string OutputLostRefusal();
// A selection that names no channel, refused unless --allow-empty.
std::string EmptySelectionRefusal(const std::string& selection);
std::string KindRefusal(const std::string& kind);
std::string MarksRefusal(const std::string& marks);        // show --marks
std::string WrongKindCliRefusal(const std::string& path);  // WrongKindRefusal with --kind
std::string StrainOptionsRefusal();
std::string OutputMissingRefusal();
std::string MemoNotUtf8Refusal();
std::string NoSuchChannelRefusal(int number, int channels);
std::string RowsRefusal(const std::string& rows);
// "-" (the standard input) given for more than one input.
std::string StandardInputTwiceRefusal();
// show - without --kind: the standard input has no extension to tell its kind.
std::string StandardInputKindRefusal();
// set - without -o: the standard input cannot be saved over.
std::string StandardInputInPlaceRefusal();
// A channel selection (--convert, --keep) that is not valid, and why.
enum class SelectionFault { NotUtf8, NotShiftJis, NotASelection, Reversed };
std::string SelectionRefusal(const std::string& selection, SelectionFault fault, const std::string& item = {});

// The question before a save overwrites the configuration file that another user or
// program changed after it was loaded (or last saved); its answers are 上書き保存 (the
// changes made by the others are lost), 読み込み直す (the file as they saved it is loaded,
// the changes made here are dropped) and キャンセル.
std::string ChangedSinceReadQuestion(const std::string& path);
// The progress window's text while a file is read that takes longer than a moment.
std::string ReadingProgressText(const std::string& path);
// The question before a save rewrites a file with more than one name (`names` in all) in a
// folder that other users may write: yes rewrites it, no leaves it as it is.
std::string OtherNamesQuestion(const std::string& path, std::size_t names);
// quillon-cli's refusal of the same save without --force.
std::string OtherNamesRefusal(const std::string& path, std::size_t names);
// The progress window's text while a save takes longer than a moment; once the save has
// begun to put its bytes in place it can no longer be cancelled, and says so.
std::string SavingProgressText(const std::string& path);
std::string SavingFinishesText(const std::string& path);
// A save that was cancelled too late: it had already put its bytes in place.
std::string SavedBeforeCancelMessage(const std::string& path);

// quillon-cli's refusal of the same save without --force.
std::string ChangedSinceReadRefusal(const std::string& path);

// The copy of a file's old bytes that a save cut short left beside the file `path`: the
// facts of both (size and time), as the window's question and quillon-cli recover give them.
std::string LeftoverFacts(const std::string& path, const Leftover& leftover);
// The window's question, its answers 元に戻す (the copy's bytes become the file),
// 今のファイルを残す (the copy is removed) and キャンセル.
std::string LeftoverQuestion(const std::string& path, const Leftover& leftover);
// quillon-cli recover: how to act, what it did, and when there is nothing to do.
std::string LeftoverCliHint();
std::string NoLeftoverLine(const std::string& path);
std::string ForeignLeftoverLine(const std::string& foreign);
std::string NoLeftoverRefusal(const std::string& path);
std::string RestoredLine(const std::string& path);
std::string DiscardedLine(const std::string& backup);
std::string RecoverOptionsRefusal();
// After quillon-cli's refusal of a file beside such a copy: the command that deals with it.
std::string LeftoverRecoverHint();

}  // namespace quillon

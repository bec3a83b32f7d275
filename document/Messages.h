// The words of every error and warning, in Japanese and UTF-8, so that the window and the
// command line say the same sentences. Paths are given and shown as UTF-8 text.
#pragma once

#include <exception>
#include <string>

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
std::string FolderRefusal(const std::string& path);
std::string WrongKindRefusal(const std::string& path);
std::string OneFileAtATimeRefusal();
std::string NotLocalFileRefusal(const std::string& address);

// The question before a new table, a load or the end throws away changes not saved; its
// answers are 保存, 保存しない and キャンセル.
std::string UnsavedChangesQuestion();

// The question before a save replaces a file that the save dialog did not ask about.
std::string ReplaceQuestion(const std::string& path);

}  // namespace quillon

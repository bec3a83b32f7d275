// The application's error box and its questions, with a seam for tests: while a
// MessageRecorder exists, nothing is shown; messages are recorded and questions answered
// from its queues.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillon {

// The standard error box: caption "Quillon 2.0", error icon, OK button.
void ShowErrorBox(QWidget* parent, const QString& message);

// A warning box with the same caption, a warning icon and an OK button.
void ShowWarningBox(QWidget* parent, const QString& message);

// An information box with the same caption, an information icon and an OK button.
void ShowInformationBox(QWidget* parent, const QString& message);

// Asks a yes/no question in a box with the same caption; true for yes. No is the default.
bool AskYesNo(QWidget* parent, const QString& question);

// The answers to the question about changes not saved.
enum class SaveAnswer { Save, Discard, Cancel };

// Asks whether to save changes before they are thrown away, with the buttons 保存 (the
// default), 保存しない and キャンセル; Escape and the close box cancel.
SaveAnswer AskToSave(QWidget* parent, const QString& question);

// The answers to the question before a save overwrites a file others changed since it was read.
enum class ChangedFileAnswer { Overwrite, LoadTheirs, Cancel };

// Asks whether to overwrite a file that others changed, with the buttons 上書き保存,
// 読み込み直す and キャンセル (the default); Escape and the close box cancel.
ChangedFileAnswer AskAboutChangedFile(QWidget* parent, const QString& question);

// The answers to the question about the copy of a file's old bytes that a save cut short left.
enum class LeftoverAnswer { Restore, KeepFile, Cancel };

// Asks what to do with that copy, with the buttons 元に戻す (the copy's bytes become the
// file), 今のファイルを残す (the copy is removed) and キャンセル (the default); Escape and the
// close box cancel.
LeftoverAnswer AskAboutLeftover(QWidget* parent, const QString& question);

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList errors;     // every error message shown, in order
    QStringList warnings;   // every warning shown, in order
    QStringList informations;  // every information box shown, in order
    QStringList questions;  // every question asked, in order
    QList<bool> answers;    // answers for the next yes/no questions; no when empty
    QList<SaveAnswer> saveAnswers;  // answers for the next AskToSave; cancel when empty
    QList<ChangedFileAnswer> changedFileAnswers;  // for the next AskAboutChangedFile; cancel when empty
    QList<LeftoverAnswer> leftoverAnswers;        // for the next AskAboutLeftover; cancel when empty
};

}  // namespace quillon

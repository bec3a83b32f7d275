#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "QuillonVersion.h"

namespace quillon {
namespace {

MessageRecorder* recorder = nullptr;
const QString kCaption = QStringLiteral(QUILLON_TITLE);

}  // namespace

MessageRecorder::MessageRecorder() { recorder = this; }
MessageRecorder::~MessageRecorder() { recorder = nullptr; }

void ShowErrorBox(QWidget* parent, const QString& message) {
    if (recorder) {
        recorder->errors << message;
        return;
    }
    QMessageBox::critical(parent, kCaption, message, QMessageBox::Ok);
}

void ShowWarningBox(QWidget* parent, const QString& message) {
    if (recorder) {
        recorder->warnings << message;
        return;
    }
    QMessageBox::warning(parent, kCaption, message, QMessageBox::Ok);
}

void ShowInformationBox(QWidget* parent, const QString& message) {
    if (recorder) {
        recorder->informations << message;
        return;
    }
    QMessageBox::information(parent, kCaption, message, QMessageBox::Ok);
}

bool AskYesNo(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return !recorder->answers.isEmpty() && recorder->answers.takeFirst();
    }
    return QMessageBox::question(parent, kCaption, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

SaveAnswer AskToSave(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return recorder->saveAnswers.isEmpty() ? SaveAnswer::Cancel : recorder->saveAnswers.takeFirst();
    }
    QMessageBox box(QMessageBox::Warning, kCaption, question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // The words are the program's own, in whatever language Qt's texts are, with the
    // access keys Windows and Qt's Japanese texts give them (Alt+S, Alt+N; Escape cancels).
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存(&S)"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("保存しない(&N)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Save)) return SaveAnswer::Save;
    if (box.clickedButton() == box.button(QMessageBox::Discard)) return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

namespace {

// A warning with two answers that each give up one of two contents for good, and キャンセル:
// neither answer is the default, Escape cancels. Returns 0 for the first, 1 for the second,
// 2 for キャンセル or the close box.
int AskOneOfTwo(QWidget* parent, const QString& question, const QString& first, const QString& second,
                const char* name = nullptr) {
    QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, parent);
    if (name) box.setObjectName(QLatin1String(name));
    QPushButton* one = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* other = box.addButton(second, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == one ? 0 : box.clickedButton() == other ? 1 : 2;
}

}  // namespace

// The access keys are as Windows and Qt's Japanese texts write them: a letter after the words.
ChangedFileAnswer AskAboutChangedFile(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return recorder->changedFileAnswers.isEmpty() ? ChangedFileAnswer::Cancel
                                                      : recorder->changedFileAnswers.takeFirst();
    }
    switch (AskOneOfTwo(parent, question, QStringLiteral("上書き保存(&O)"), QStringLiteral("読み込み直す(&R)"))) {
    case 0: return ChangedFileAnswer::Overwrite;
    case 1: return ChangedFileAnswer::LoadTheirs;
    default: return ChangedFileAnswer::Cancel;
    }
}

LeftoverAnswer AskAboutLeftover(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return recorder->leftoverAnswers.isEmpty() ? LeftoverAnswer::Cancel : recorder->leftoverAnswers.takeFirst();
    }
    switch (AskOneOfTwo(parent, question, QStringLiteral("元に戻す(&R)"), QStringLiteral("今のファイルを残す(&K)"),
                        "LeftoverQuestion")) {
    case 0: return LeftoverAnswer::Restore;
    case 1: return LeftoverAnswer::KeepFile;
    default: return LeftoverAnswer::Cancel;
    }
}

}  // namespace quillon

#include "MessageBoxes.h"

#include <QMessageBox>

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

bool AskYesNo(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return !recorder->answers.isEmpty() && recorder->answers.takeFirst();
    }
    return QMessageBox::question(parent, kCaption, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace quillon

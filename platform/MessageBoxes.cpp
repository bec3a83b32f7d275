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
    return QMessageBox::question(parent, kCaption, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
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

ChangedFileAnswer AskAboutChangedFile(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return recorder->changedFileAnswers.isEmpty() ? ChangedFileAnswer::Cancel
                                                      : recorder->changedFileAnswers.takeFirst();
    }
    QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, parent);
    QPushButton* overwrite = box.addButton(QStringLiteral("上書き保存"), QMessageBox::AcceptRole);
    QPushButton* reload = box.addButton(QStringLiteral("読み込み直す"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    // Others' work is lost by the one answer and the user's by the other: neither is the default.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite) return ChangedFileAnswer::Overwrite;
    if (box.clickedButton() == reload) return ChangedFileAnswer::LoadTheirs;
    return ChangedFileAnswer::Cancel;
}

LeftoverAnswer AskAboutLeftover(QWidget* parent, const QString& question) {
    if (recorder) {
        recorder->questions << question;
        return recorder->leftoverAnswers.isEmpty() ? LeftoverAnswer::Cancel : recorder->leftoverAnswers.takeFirst();
    }
    QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("LeftoverQuestion"));
    QPushButton* restore = box.addButton(QStringLiteral("元に戻す"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("今のファイルを残す"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    // Each answer drops one of two contents for good: neither is the default.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == restore) return LeftoverAnswer::Restore;
    if (box.clickedButton() == keep) return LeftoverAnswer::KeepFile;
    return LeftoverAnswer::Cancel;
}

}  // namespace quillon

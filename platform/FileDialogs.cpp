#include "FileDialogs.h"

#include <QFileDialog>

namespace quillon {
namespace {

QStringList ToQtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString pattern = parts[i + 1];
#ifndef _WIN32
        // "*.*" would hide files without a dot in their name.
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
#endif
        // Qt takes the patterns from the last parentheses; a description that already ends
        // with them is used as it is.
        if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + QString(pattern).replace(';', ' ') + QLatin1Char(')');
    }
    return filters;
}

}  // namespace

TFileDialog::TFileDialog(Kind kind, const QString& filter, QWidget* owner)
    : QObject(owner), kind_(kind), filters_(ToQtFilters(filter)), owner_(owner) {}

bool TFileDialog::Execute() {
    if (answerSet_) {
        answerSet_ = false;
        if (!next_) return false;
        FileName = *next_;
        return true;
    }
    if (!dialog_) {
        dialog_ = new QFileDialog(owner_);
        // Qt's own dialog: the desktop's native ones refuse names of files that do not exist.
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setNameFilters(filters_);
        if (kind_ == Kind::Open) {
            dialog_->setAcceptMode(QFileDialog::AcceptOpen);
            dialog_->setFileMode(QFileDialog::AnyFile);
        } else {
            dialog_->setAcceptMode(QFileDialog::AcceptSave);
            dialog_->setFileMode(QFileDialog::AnyFile);
        }
    }
    dialog_->selectNameFilter(filters_.value(0));
    if (!FileName.isEmpty()) dialog_->selectFile(FileName);
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty()) return false;
    FileName = dialog_->selectedFiles().first();
    return true;
}

}  // namespace quillon

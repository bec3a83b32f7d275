#include "FileDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace quillon {
namespace {

QStringList Descriptions(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList descriptions;
    for (int i = 0; i + 1 < parts.size(); i += 2) descriptions << parts[i];
    return descriptions;
}

QStringList ToQtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString pattern = parts[i + 1];
#ifndef _WIN32
        // "*.*" would hide files without a dot in their name: Qt's own dialog matches the
        // pattern as written. (Windows' own dialog takes "*.*" for every file.)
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

// The folder the last file dialog of this run ended in. Kept for the run only.
QString& LastFolder() {
    static QString folder;
    return folder;
}

// Qt's file dialog reads its state (history, last folder, view) from the user's settings
// as it is made and writes it back as it goes. Elsewhere those settings are kept out of
// reach at start-up (KeepNoSettings); on Windows they are the registry key
// HKEY_CURRENT_USER\Software\QtProject, which every Qt program shares and no path can
// move. So while a dialog is made and while it goes, HKEY_CURRENT_USER stands for an empty
// volatile key of this run, which the system never stores and which is deleted at once:
// the dialog finds nothing there, and can make no lasting key under it.
class OwnUserRegistry {
public:
#ifdef _WIN32
    OwnUserRegistry() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key_, nullptr) == ERROR_SUCCESS)
            RegOverridePredefKey(HKEY_CURRENT_USER, key_);
        else
            key_ = nullptr;
    }
    ~OwnUserRegistry() {
        if (!key_) return;
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(key_);
        RegDeleteKeyW(HKEY_CURRENT_USER, name_.c_str());
    }
    OwnUserRegistry(const OwnUserRegistry&) = delete;
    OwnUserRegistry& operator=(const OwnUserRegistry&) = delete;

private:
    const std::wstring name_ = L"Volatile Environment\\Quillon-" + std::to_wstring(GetCurrentProcessId());
    HKEY key_ = nullptr;
#endif
};

#ifndef _WIN32
// Qt sizes its dialog's size and date columns for short English texts: they are widened to
// the widest the system's locale writes (a Japanese date, a size in KiB), measured as the
// view's cells are drawn, and the dialog by as much, as far as the screen has room.
void WidenSizeAndDateColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    const QLocale locale = QLocale::system();
    QStringList sizes, dates;
    for (qint64 unit : {qint64(1), qint64(1) << 10, qint64(1) << 20, qint64(1) << 30})
        sizes << locale.formattedDataSize(unit == 1 ? 1023 : 1023 * unit + unit * 99 / 100);
    for (int month = 1; month <= 12; ++month)
        dates << locale.toString(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QHeaderView* header = view->header();
    int grown = 0;
    for (const auto& [column, texts] : {std::pair{1, sizes}, std::pair{3, dates}}) {
        int widest = header->sectionSizeHint(column);
        for (const QString& text : texts) widest = std::max(widest, view->fontMetrics().horizontalAdvance(text) + 2 * margin);
        if (widest <= header->sectionSize(column)) continue;
        grown += widest - header->sectionSize(column);
        header->resizeSection(column, widest);
    }
    const QScreen* screen = dialog.parentWidget() != nullptr ? dialog.parentWidget()->screen() : dialog.screen();
    if (grown == 0 || screen == nullptr) return;
    const QSize hint = dialog.sizeHint();
    // The frame the window manager adds is not known yet: a tenth of the screen is left.
    dialog.resize(std::min(hint.width() + grown, screen->availableGeometry().width() * 9 / 10), hint.height());
}
#endif

}  // namespace

TFileDialog::TFileDialog(Kind kind, const QString& filter, QWidget* owner)
    : QObject(owner), kind_(kind), filters_(ToQtFilters(filter)), descriptions_(Descriptions(filter)), owner_(owner) {}

void TFileDialog::SetChosen(const QString& path) {
    FileName = path;
    LastFolder() = QFileInfo(path).absolutePath();
}

bool TFileDialog::Execute() {
    if (answerSet_) {
        answerSet_ = false;
        if (!next_) return false;
        SetChosen(*next_);
        return true;
    }
    // The window's dialog, made at its first run and kept for the next ones (it opens at
    // once then); it is gone with the window, so nothing of it outlives the program's run.
    // What a dialog offers comes from FileName and the run's last folder each time.
    std::optional<OwnUserRegistry> ownRegistry;
    if (!dialog_) {
        ownRegistry.emplace();
        dialog_ = new QFileDialog(owner_);
#ifndef _WIN32
        // Qt's own dialog: the Linux desktops' native ones (GTK, the portal) refuse names of
        // files that do not exist.
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
#endif
        // On Windows the system's own dialog, as Windows users know it (Qt's native one):
        // with AnyFile it takes a name that does not exist in the open dialog too (Qt asks
        // it for no FOS_FILEMUSTEXIST), and it keeps its recent folders in Windows' own places.
        dialog_->setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setNameFilters(filters_);
        // The list shows the descriptions as they stand, while the patterns stay Qt's ("*"
        // for every file).
        if (auto* types = dialog_->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count() && i < descriptions_.size(); ++i)
                types->setItemText(i, descriptions_[i]);
    }
    QFileDialog& dialog = *dialog_;
    dialog.selectNameFilter(filters_.value(0));
    if (!FileName.isEmpty()) {
        // The folder first: Windows' own dialog takes only the name from selectFile.
        dialog.setDirectory(QFileInfo(FileName).absolutePath());
        dialog.selectFile(FileName);
        // Offered selected, so that typing replaces it.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->selectAll();
    } else {
        // No name of its own: nothing typed in an earlier run of it is offered again.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
        if (!LastFolder().isEmpty()) dialog.setDirectory(LastFolder());
    }
#ifndef _WIN32
    WidenSizeAndDateColumns(dialog);
#endif
    ownRegistry.reset();
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The name box's completion pop-up may still be up when the dialog closes; the kept
    // dialog takes it along out of sight.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (completer->popup()) completer->popup()->hide();
    if (chosen)
        SetChosen(dialog.selectedFiles().first());
    else
        LastFolder() = dialog.directory().absolutePath();
    return chosen;
}

TFileDialog::~TFileDialog() {
    // Qt's dialog writes its state back as it goes: to nothing that lasts (see OwnUserRegistry).
    if (!dialog_) return;
    [[maybe_unused]] OwnUserRegistry ownRegistry;
    delete dialog_.data();
}

}  // namespace quillon

// The Tools menu of the main window: データに合わせる (a new table from a data file with the
// marks of the table on screen carried by point name), データと照合 (the table checked
// against a data file) and 符号の確認 (the table's signs on a data file's values).
#include "UTools.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "ChannelGridModel.h"
#include "ErrorMessages.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ShiftJis.h"
#include "ShowWindow.h"
#include "UOpen.h"
#include "VclStyle.h"
#include "WorkAside.h"

namespace quillon {
namespace {

// The rows a preview in the window reads, as quillon-cli preview does by default.
constexpr long kPreviewRows = 1000;

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// What the progress window says while a data file is read off the event loop.
QString ReadingText(const QString& path) {
    return Text(ReadingProgressText(QDir::toNativeSeparators(path).toStdString()));
}

QString Joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) out << Text(line);
    return out.join(QLatin1Char('\n'));
}

// A check's lines: the summary, then each difference, as quillon-cli check prints them.
std::vector<std::string> FitLines(const std::string& shown, const Fit& fit) {
    std::vector<std::string> lines{FitSummaryLine(shown, fit)};
    for (const FitDifference& d : fit.differences) lines.push_back("  " + FitDifferenceText(fit, d));
    return lines;
}

}  // namespace

TResultWindow::TResultWindow(QWidget* parent, const char* name, const QString& title, bool table)
    : QWidget(parent, Qt::Window) {
    setObjectName(QLatin1String(name));
    setWindowTitle(QLatin1Char(' ') + title);
    UseDesignPalette(this);
    SetBackground(this, clSkyBlue);
    SetFontAndColor(this, DesignFont(kMsPGothic, 13, true), clNavy);
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("Heading"));
    heading_->setWordWrap(true);
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heading_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSplitter* split = nullptr;
    if (table) {
        // A long heading (a preview's differences) scrolls above the table rather than
        // pushing it out of the window; the user can move the boundary.
        split = new QSplitter(Qt::Vertical, this);
        auto* scroll = new QScrollArea(split);
        scroll->setWidget(heading_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        SetBackground(scroll->viewport(), clSkyBlue);
        split->addWidget(scroll);
        layout->addWidget(split, 1);
    } else {
        layout->addWidget(heading_);
    }
    QWidget* body = nullptr;
    if (table) {
        table_ = new QTableWidget(this);
        table_->setObjectName(QStringLiteral("ResultTable"));
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->verticalHeader()->hide();
        table_->setWordWrap(false);
        body = table_;
    } else {
        text_ = new QPlainTextEdit(this);
        text_->setObjectName(QStringLiteral("ResultText"));
        text_->setReadOnly(true);
        text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        body = text_;
    }
    SetFontAndColor(body, DesignFont(table ? kMsPGothic : kMsGothic, 13, true), Qt::black);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Base, Qt::white);
    body->setPalette(palette);
    if (split) {
        split->addWidget(body);
        split->setStretchFactor(0, 1);
        split->setStretchFactor(1, 2);
    } else {
        layout->addWidget(body, 1);
    }
    body->setAccessibleName(title);
}

void TResultWindow::SetHeading(const QString& text) { heading_->setText(text); }

void TResultWindow::SetText(const QString& text) {
    if (text_) text_->setPlainText(text);
}

void TResultWindow::SetTable(const QStringList& titles, const QList<QStringList>& rows,
                             const QList<bool>& rightAligned) {
    if (!table_) return;
    table_->clear();
    table_->setColumnCount(static_cast<int>(titles.size()));
    table_->setRowCount(static_cast<int>(rows.size()));
    table_->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size() && c < titles.size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            const bool right = c < rightAligned.size() && rightAligned[c];
            item->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
}

void TResultWindow::Present() {
    if (!sized_) {
        // Room for the result, but never more than most of the screen it opens on (at
        // 1366 x 768 at 150 %, 910 x 512 points).
        sized_ = true;
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        QSize wanted = table_ ? QSize(960, 480) : QSize(640, 400);
        if (table_) {
            int width = 40;
            for (int c = 0; c < table_->columnCount(); ++c) width += table_->columnWidth(c);
            wanted.setWidth(std::max(480, width));
        }
        resize(std::min(wanted.width(), free.width() * 9 / 10), std::min(wanted.height(), free.height() * 8 / 10));
        move(free.center() - rect().center());
    }
    ShowModeless(this);
}

void TOpen::CreateToolsMenu() {
    N9 = new QMenu(QStringLiteral("ツール"), MainMenu1);
    N9->setObjectName(QStringLiteral("N9"));
    MainMenu1->insertMenu(N5->menuAction(), N9);  // after ファイル, before ヘルプ
    auto item = [this](const char* name, const QString& caption, void (TOpen::*handler)()) {
        QAction* action = N9->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    N10 = item("N10", QStringLiteral("データに合わせる…"), &TOpen::N10Click);
    N11 = item("N11", QStringLiteral("データと照合…"), &TOpen::N11Click);
    N12 = item("N12", QStringLiteral("符号の確認…"), &TOpen::N12Click);
}

void TOpen::N10Click() {
    if (document_.ChannelCount() == 0) {
        ShowErrorBox(this, Text(CarryNeedsTableRefusal()));
        return;
    }
    RunHandler(this, FileRole::NoFile, [&] {
        if (MaySetChangesAside() && OpenDialog1->Execute()) CarryMarksTo(OpenDialog1->FileName);
    });
}

// As 新規作成, with the marks of the table on screen carried by point name; the memo stays.
// The channels that need a look are marked in the grid until the next new table or load.
void TOpen::CarryMarksTo(const QString& path) {
    RunHandler(this, FileRole::DataFile, [&] {
        const int column = CurrentColumn();
        const std::filesystem::path file = Document::PathOfName(path.toStdU16String());
        const bool strain = CBStrain->isChecked();
        // Read off the event loop, as 新規作成 is; the report is kept until the read ends.
        auto report = std::make_shared<MarkCarry>();
        const std::shared_ptr<Reading> reading = ReadAside(
            this, document_, path,
            [file, strain, report](const Document& d) { return d.ReadDataFileCarryingMarks(file, strain, *report); });
        if (!reading) return;  // cancelled
        const MarkCarry& carry = *report;
        Document::Opening& opening = *reading->opening;
        const QString channels = QString::number(opening.Channels());
        Apply(opening, [&] {
            SetCurrentCell(1, column);
            StringGrid1->scrollToTop();
            ShowOpened(path, channels);
        });
        std::vector<QString> reasons(static_cast<std::size_t>(document_.ChannelCount()) + 1);
        for (const CarriedMark& c : carry.channels)
            if (c.newNumber && c.NeedsLook())
                reasons[static_cast<std::size_t>(c.newNumber)] = Text(CarriedMarkText(carry, c));
        model_->SetLookRows(std::move(reasons));
        WarnOfLastRead(path);
        ShowInformationBox(this, Text(CarryBoxText(path.toStdString(), carry)));
    });
}

void TOpen::N11Click() {
    RunHandler(this, FileRole::NoFile, [&] {
        if (OpenDialog1->Execute()) CheckAgainst(OpenDialog1->FileName);
    });
}

void TOpen::CheckAgainst(const QString& path) {
    RunHandler(this, FileRole::DataFile, [&] {
        // The data file's header is read off the event loop against the table's channels as
        // they are now; a cancel drops the check.
        const std::filesystem::path file = Document::PathOfName(path.toStdU16String());
        auto channels = std::make_shared<const ChannelList>(document_.CheckedChannels());
        auto checked = std::make_shared<std::optional<Fit>>();
        if (!WorkAside(this, ReadingText(path), "ReadingProgress",
                       [file, channels, checked] { checked->emplace(Document::CheckAgainst(*channels, file)); }))
            return;
        const Fit& fit = **checked;
        const std::string shown = QDir::toNativeSeparators(path).toStdString();
        std::vector<std::string> lines = FitLines(shown, fit);
        std::vector<QString> reasons(static_cast<std::size_t>(document_.ChannelCount()) + 1);
        for (const FitDifference& d : fit.differences) {
            if (!d.configNumber) continue;
            QString& reason = reasons[static_cast<std::size_t>(d.configNumber)];
            reason += (reason.isEmpty() ? QString() : QStringLiteral("\n")) + Text(FitDifferenceText(fit, d));
        }
        if (!fit.Fits()) lines.push_back("\n" + CheckRowsExplanation());
        if (!checkWindow_) checkWindow_ = new TResultWindow(this, "CheckWindow", Text(CheckWindowTitle()), false);
        checkWindow_->SetHeading(Text(TableShownLine(document_.LastRead().u8string(), document_.ChannelCount())));
        checkWindow_->SetText(Joined(lines));
        model_->SetLookRows(std::move(reasons));
        checkWindow_->Present();
    });
}

void TOpen::N12Click() {
    RunHandler(this, FileRole::NoFile, [&] {
        if (OpenDialog1->Execute()) PreviewOn(OpenDialog1->FileName);
    });
}

void TOpen::PreviewOn(const QString& path) {
    RunHandler(this, FileRole::DataFile, [&] {
        const std::filesystem::path file = Document::PathOfName(path.toStdU16String());
        // One read: the fit comes from the same header the values were read under.
        // Off the event loop, against a copy of the table: a cancel drops the preview.
        auto table = std::make_shared<const Document>(document_);
        auto previewed = std::make_shared<std::optional<Preview>>();
        if (!WorkAside(this, ReadingText(path), "ReadingProgress",
                       [file, table, previewed] { previewed->emplace(table->PreviewOn(file, kPreviewRows)); }))
            return;
        const Preview& preview = **previewed;
        const Fit& fit = preview.fit;
        const std::string shown = QDir::toNativeSeparators(path).toStdString();
        // Where the table does not fit, the differences first: the values are paired by
        // number, and each row names the data file's channel they are of.
        std::vector<std::string> heading{TableShownLine(document_.LastRead().u8string(), document_.ChannelCount())};
        for (const std::string& line : FitLines(shown, fit)) heading.push_back(line);
        if (!fit.Fits()) heading.push_back(PreviewByNumberNote());
        heading.push_back(PreviewRowsLine(preview.rowsRead, preview.byteLimitReached));

        QStringList titles;
        for (const std::string& title : PreviewColumnTitles()) titles << Text(title);
        QList<QStringList> rows;
        auto value = [](const std::optional<std::string>& v) { return v ? DecodeShiftJis(*v) : QString(); };
        for (const ChannelPreview& c : preview.channels) {
            const auto i = static_cast<std::size_t>(c.number - 1);
            const ChannelName& named = i < fit.data.size() ? fit.data[i] : fit.config[i];
            rows << QStringList{QString::number(c.number),
                                Text(MarkText(c.convert)),
                                DecodeShiftJis(named.name),
                                DecodeShiftJis(named.unit),
                                value(c.first),
                                value(c.min),
                                value(c.max),
                                value(c.firstAfter),
                                value(c.minAfter),
                                value(c.maxAfter),
                                QString::number(c.nonNumeric)};
        }
        if (!previewWindow_)
            previewWindow_ = new TResultWindow(this, "PreviewWindow", Text(PreviewWindowTitle()), true);
        previewWindow_->SetHeading(Joined(heading));
        previewWindow_->SetTable(titles, rows, {true, false, false, false, true, true, true, true, true, true, true});
        previewWindow_->Present();
    });
}

void TOpen::CloseToolWindows() {
    for (QWidget* window : {static_cast<QWidget*>(checkWindow_), static_cast<QWidget*>(previewWindow_)})
        if (window) window->close();
}

}  // namespace quillon

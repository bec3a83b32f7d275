#include "UOpen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "ChannelGrid.h"
#include "ChannelGridModel.h"
#include "ErrorMessages.h"
#include "FileDialogs.h"
#include "FitOnScreen.h"
#include "MessageBoxes.h"
#include "PathLabel.h"
#include "Place.h"
#include "QuillonVersion.h"
#include "ShiftJis.h"
#include "ShowWindow.h"
#include "TMyStr.h"
#include "VclStyle.h"
#include "WorkAside.h"

namespace quillon {
namespace {

constexpr int kColumnWidths[Document::kColumns] = {41, 109, 41, 39, 108};
constexpr int kRowHeight = 20;
constexpr QSize kDesignClient = DesignClientSize(411, 707);  // the window's, menu bar included

const QString kDataFilter = QStringLiteral("標準形式データファイル(*.csv)|*.csv|すべて(*.*)|*.*");
const QString kConfigFilter = QStringLiteral("構成ファイル(*.txt)|*.txt|すべて(*.*)|*.*");

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
    return Place(new QLabel(text, parent), name, left, top);
}

// The path of a file name from a dialog, the command line or a drop. Qt holds names as
// Unicode text and turns each byte that is not UTF-8 into U+FFFD, so such a name would come
// back as another file's name: the document refuses it.
std::filesystem::path ToPath(const QString& path) { return Document::PathOfName(path.toStdU16String()); }

// The widest a grid column may be: narrower than the start of a text the grid shows of a
// cell, in the narrowest characters there are (ASCII's: code page 932's other single-byte
// characters, half-width katakana, are wider), so that a cut text always ends in the view's
// ellipsis.
int WidestColumn(const QFontMetricsF& metrics) {
    qreal narrowest = std::numeric_limits<qreal>::max();
    for (char16_t c = 0x20; c <= 0x7E; ++c) narrowest = std::min(narrowest, metrics.horizontalAdvance(QChar(c)));
    // Unrounded advances, less a pixel for what shaping a run may take off.
    return std::max(1, static_cast<int>(narrowest * ChannelGridModel::kMostShownCharacters) - 1);
}

// A save written off the event loop: what it writes was taken from the document before.
struct Writing {
    explicit Writing(Document::Saving s) : saving(std::move(s)) {}
    Document::Saving saving;
    Document::Saving::Outcome outcome = Document::Saving::Outcome::CalledOff;
    bool tooLate = false;  // cancelled once the save had begun to put its bytes in place
};

// Writes `saving` off the event loop (see WorkAside): a cancel calls the save off, leaving
// the file as it was, unless it has begun to change the file, which it then finishes.
// Returns what the write did (CalledOff when cancelled). A write that failed rethrows its
// error; the document is left to the caller.
std::shared_ptr<Writing> WriteAside(QWidget* parent, Document::Saving saving, const QString& path) {
    auto writing = std::make_shared<Writing>(std::move(saving));
    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    if (!WorkAside(
            parent, QString::fromStdString(SavingProgressText(shown)), "SavingProgress",
            [writing] { writing->outcome = writing->saving.Write(); }, [writing] { return writing->saving.CallOff(); },
            QString::fromStdString(SavingFinishesText(shown)), &writing->tooLate))
        writing->outcome = Document::Saving::Outcome::CalledOff;
    return writing;
}

// Shows a value in its label; screen readers get it as the label's description, its name
// being the caption beside it.
void SetLabel(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleDescription(text);
    label->adjustSize();
}

}  // namespace

TOpen::TOpen(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Open"));
    setWindowTitle(QStringLiteral(" Quillon Ver" QUILLON_VERSION));
    setAcceptDrops(true);

    CreateMenu();
    CreateToolsMenu();
    CreateControls();
    // Never smaller than its controls need, but for a screen too small for them.
    new ScreenFit(this, QPoint(207, 105), kDesignClient, true);
    OpenDialog1 = new TFileDialog(TFileDialog::Kind::Open, kDataFilter, this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog2 = new TFileDialog(TFileDialog::Kind::Open, kConfigFilter, this);
    OpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
    SaveDialog1 = new TFileDialog(TFileDialog::Kind::Save, kConfigFilter, this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    MyStr1 = new TMyStr(this);
    MyStr1->setObjectName(QStringLiteral("MyStr1"));

    FormCreate();
}

TOpen::~TOpen() = default;

void TOpen::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption, void (TOpen::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    N1 = MainMenu1->addMenu(QStringLiteral("ファイル"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = item(N1, "N2", QStringLiteral("新規作成"), &TOpen::N2Click);
    N3 = item(N1, "N3", QStringLiteral("編集"), &TOpen::N3Click);
    N4 = item(N1, "N4", QStringLiteral("保存"), &TOpen::N4Click);
    N7 = item(N1, "N7", QStringLiteral("終了"), &TOpen::N7Click);
    N5 = MainMenu1->addMenu(QStringLiteral("ヘルプ"));
    N5->setObjectName(QStringLiteral("N5"));
    N8 = item(N5, "N8", QStringLiteral("使い方"), &TOpen::N8Click);
    N6 = item(N5, "N6", QStringLiteral("バージョン情報"), &TOpen::N6Click);
}

void TOpen::CreateControls() {
    // The form's font and colours belong to the client area, so the menu bar keeps the
    // system's menu font and colours, as menus on the design's platform do.
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    UseDesignPalette(client);
    SetFontAndColor(client, DesignFont(kMsPGothic, 13, true), clNavy);
    SetBackground(client, clSkyBlue);

    Label1 = MakeLabel(client, "Label1", 64, 8, QStringLiteral("符号変換構成ファイル　作成・編集"));
    SetFontAndColor(Label1, DesignFont(kMsPGothic, 16, true), clNavy);
    Label1->adjustSize();

    BtnNew = Place(new QPushButton(QStringLiteral("新規作成"), client), "BtnNew", 32, 32, 75, 25);
    BtnNew->setToolTip(QStringLiteral("計測データファイルを参照して作成"));
    connect(BtnNew, &QPushButton::clicked, this, &TOpen::BtnNewClick);

    Label10 = MakeLabel(client, "Label10", 120, 32, QStringLiteral(QUILLON_TITLE));
    SetFontAndColor(Label10, DesignFont(kMsPGothic, 21, true), clGreen);
    SetBackground(Label10, clSkyBlue);
    Label10->adjustSize();

    BtnEdit = Place(new QPushButton(QStringLiteral("編　集"), client), "BtnEdit", 280, 32, 75, 25);
    BtnEdit->setToolTip(QStringLiteral("既存の符号変換構成ファイルを読み込む"));
    connect(BtnEdit, &QPushButton::clicked, this, &TOpen::BtnEditClick);

    Label3 = MakeLabel(client, "Label3", 16, 60, QStringLiteral("入力ファイル"));
    // The path labels leave out the middle of a path too long for the window, so that the
    // file name shows; the tooltip gives the whole path.
    Label5 = Place(new PathLabel(QStringLiteral("Label5"), client), "Label5", 16, 78);
    Label4 = MakeLabel(client, "Label4", 16, 96, QStringLiteral("チャンネル数"));
    Label6 = MakeLabel(client, "Label6", 104, 96, QStringLiteral("Label6"));
    Label11 = MakeLabel(client, "Label11", 216, 96, QStringLiteral("変換チャンネル数"));
    Label12 = MakeLabel(client, "Label12", 336, 96, QStringLiteral("Label12"));

    model_ = new ChannelGridModel(document_, this);
    auto* grid = Place(new ChannelGrid(client), "StringGrid1", 24, 112, 361, 444);
    StringGrid1 = grid;
    StringGrid1->setModel(model_);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setWordWrap(false);
    // Only a column widened past the grid's width brings the horizontal scroll bar: the
    // design's columns fit.
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->verticalHeader()->hide();
    for (QHeaderView* header : {StringGrid1->verticalHeader(), StringGrid1->horizontalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    // A column is widened or narrowed by dragging its header line (never below 8 pixels, so
    // none vanishes, nor past what a cell shows of its text); the design's widths are where
    // each run starts.
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setMinimumSectionSize(8);
    grid->SetWidestColumn([grid] { return WidestColumn(QFontMetricsF(grid->font())); });
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid1->horizontalHeader()->setFixedHeight(kRowHeight);
    StringGrid1->horizontalHeader()->setSectionsClickable(false);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < Document::kColumns; ++column)
        StringGrid1->setColumnWidth(column, kColumnWidths[column]);
    // A double-click anywhere on the grid acts on the current row: on a cell, on the
    // header row and on the empty area below the last row alike.
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid1->horizontalHeader()->viewport()->installEventFilter(this);
    // Space flips the current row, as a double-click does, so the keyboard can do the
    // program's main job.
    StringGrid1->installEventFilter(this);

    Label7 = MakeLabel(client, "Label7", 24, 560, QStringLiteral("メモ"));
    Edit1 = Place(new QLineEdit(DecodeShiftJis(document_.Memo()), client), "Edit1", 48, 560, 113, 21);
    // The caption is wider than the room the design leaves it in the fonts at hand: it
    // stands left of its place rather than under the memo box.
    Label7->move(std::min(Label7->x(), Edit1->x() - Label7->width()), Label7->y());
    Label7->setBuddy(Edit1);  // screen readers name the memo box after its caption
    Edit1->setToolTip(QStringLiteral("構成ファイルに対するメモを設定"));
    // The box takes whatever is typed or pasted, so that a memo too long to save is refused
    // by its real length instead of being cut silently at the box's default of 32,767.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    connect(Edit1, &QLineEdit::textEdited, this, [this] { memoEdited_ = true; });

    Label2 = MakeLabel(client, "Label2", 168, 560, QStringLiteral("○：＋　　●：－"));
    CBStrain =
        Place(new QCheckBox(QStringLiteral("ひずみゲージチャンネル符号変換"), client), "CBStrain", 168, 576, 217, 17);
    CBStrain->setChecked(true);
    Label8 = MakeLabel(client, "Label8", 24, 584, QStringLiteral("出力ファイル"));
    Label9 = Place(new PathLabel(QStringLiteral("Label9"), client), "Label9", 24, 602);

    BtnSave = Place(new QPushButton(QStringLiteral("保　存"), client), "BtnSave", 32, 624, 75, 25);
    BtnSave->setToolTip(QStringLiteral("符号変換構成ファイルを書き出す"));
    connect(BtnSave, &QPushButton::clicked, this, &TOpen::BtnSaveClick);
    Button1 = Place(new QPushButton(QStringLiteral("終　了"), client), "Button1", 280, 624, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TOpen::Button1Click);

    // As on the design's platform, Enter presses the focused button.
    for (QPushButton* button : {BtnNew, BtnEdit, BtnSave, Button1}) button->setAutoDefault(true);

    // Names for screen readers: the value labels by the captions beside them (their value
    // is the description, see SetLabel), the grid by what it lists.
    const std::pair<QLabel*, QLabel*> captions[] = {
        {Label3, Label5}, {Label4, Label6}, {Label11, Label12}, {Label8, Label9}};
    for (const auto& [caption, value] : captions) value->setAccessibleName(caption->text());
    StringGrid1->setAccessibleName(QStringLiteral("チャンネル一覧"));

    // Tab order of the design; labels take no focus.
    QWidget* order[] = {BtnNew, BtnEdit, StringGrid1, Button1, BtnSave, Edit1, CBStrain};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    // Every control but the two path labels, which may run past the window (their
    // tooltips give the whole path), must be reachable.
    QList<QWidget*> controls = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    controls.removeAll(Label5);
    controls.removeAll(Label9);
    clientScroll_ = ScrollingClient(this, client, "ClientScroll", Reach(controls));
    UseDesignPalette(clientScroll_);
    SetBackground(clientScroll_->viewport(), clSkyBlue);
    setCentralWidget(clientScroll_);

    // A window made larger than the design's size (to read long names) grows the grid, whose
    // name and memo columns take the width, and keeps the controls below the grid at the
    // bottom; the others keep their places. The design's client area lies below the menu bar.
    auto* growing =
        new GrowingClient(client, [this] { return kDesignClient - QSize(0, clientScroll_->geometry().top()); });
    grid->SetGrowingColumns({Document::kName, Document::kMemo});
    growing->Stretch(StringGrid1);
    for (QWidget* below :
         std::initializer_list<QWidget*>{Label7, Edit1, Label2, CBStrain, Label8, Label9, BtnSave, Button1})
        growing->KeepToBottom(below);
    // A path label shows its whole path as a tooltip when the window shows only part of it.
    for (QLabel* label : {Label5, Label9}) label->installEventFilter(this);
}

void TOpen::FormCreate() {
    // The document wrote the header row when it was made.
    model_->Reload();
    SetCurrentCell(1, 0);
    for (QLabel* label : {Label5, Label6, Label9, Label12}) SetLabel(label, QString());
}

void TOpen::SetHelpWindows(std::function<QWidget*()> about, std::function<QWidget*()> howTo) {
    about_ = std::move(about);
    howTo_ = std::move(howTo);
}

int TOpen::CurrentRow() const {
    const QModelIndex current = StringGrid1->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int TOpen::CurrentColumn() const { return std::max(0, StringGrid1->currentIndex().column()); }

void TOpen::SetCurrentCell(int row, int column) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    StringGrid1->setCurrentIndex(model_->index(std::clamp(row, 1, rows) - 1, column));
}

void TOpen::ShowConvertedCount(int converted) { SetLabel(Label12, QString::number(converted)); }

void TOpen::Apply(Document::Opening& opening, const std::function<void()>& show) {
    const QString labels[] = {Label5->text(), Label6->text(), Label12->text()};
    const QString memo = Edit1->text();
    const bool memoEdited = memoEdited_;
    const int row = CurrentRow(), column = CurrentColumn();
    document_.Apply(opening);
    try {
        model_->Reload();
        show();
    } catch (...) {
        // The document's second swap needs no memory; the window is put back as well as
        // memory allows, and whatever it cannot take back, it is told about by the error.
        document_.Apply(opening);
        try {
            model_->Reload();
            SetLabel(Label5, labels[0]);
            SetLabel(Label6, labels[1]);
            SetLabel(Label12, labels[2]);
            if (Edit1->text() != memo) Edit1->setText(memo);
            memoEdited_ = memoEdited;
            if (row > 0) SetCurrentCell(row, column);
        } catch (...) {
        }
        throw;
    }
}

bool TOpen::HasUnsavedChanges() const {
    // Only what differs from the file counts: a flip and a flip back, or a memo typed back to
    // what was last read or saved, is no change.
    return memoEdited_ ? document_.ModifiedWithMemo(Edit1->text().toStdU16String()) : document_.Modified();
}

bool TOpen::MaySetChangesAside() {
    if (!HasUnsavedChanges()) return true;
    switch (AskToSave(this, QString::fromStdString(UnsavedChangesQuestion()))) {
    case SaveAnswer::Save: return SaveDocument();
    case SaveAnswer::Discard: return true;
    case SaveAnswer::Cancel: break;
    }
    return false;
}

// The question and the dialog run under the handler's guard too: what they throw (memory
// running out) is shown, and never escapes into Qt's event loop.
void TOpen::BtnNewClick() {
    RunHandler(this, FileRole::NoFile, [&] {
        if (MaySetChangesAside() && OpenDialog1->Execute()) NewTableFrom(OpenDialog1->FileName);
    });
}

// The file is read and the new rows built aside, and whatever else can fail is done before
// the swap; only then do table and grid change, so a refused file or memory running out
// leaves everything as it was.
void TOpen::NewTableFrom(const QString& path) {
    RunHandler(this, FileRole::DataFile, [&] {
        const std::filesystem::path file = ToPath(path);
        SettlingLeftover(file, [&] {
            const int current = CurrentRow(), column = CurrentColumn();
            const bool strain = CBStrain->isChecked();
            const std::shared_ptr<Reading> reading = ReadAside(
                this, document_, path, [file, strain](const Document& d) { return d.ReadDataFile(file, strain); });
            if (!reading) return;  // cancelled
            Document::Opening& opening = *reading->opening;
            const QString channels = QString::number(opening.Channels());
            Apply(opening, [&] {
                SetCurrentCell(current == 0 ? 1 : current, column);
                StringGrid1->scrollToTop();  // a new table shows from its first row
                ShowOpened(path, channels);
            });
            WarnOfLastRead(path);
        });
    });
}

void TOpen::BtnEditClick() {
    RunHandler(this, FileRole::NoFile, [&] {
        if (MaySetChangesAside() && OpenDialog2->Execute()) LoadConfigFrom(OpenDialog2->FileName);
    });
}

void TOpen::LoadConfigFrom(const QString& path) {
    RunHandler(this, FileRole::ConfigFile, [&] {
        const std::filesystem::path file = ToPath(path);
        SettlingLeftover(file, [&] {
            const int current = CurrentRow(), column = CurrentColumn();
            const std::shared_ptr<Reading> reading =
                ReadAside(this, document_, path, [file](const Document& d) { return d.ReadConfigFile(file); });
            if (!reading) return;  // cancelled
            Document::Opening& opening = *reading->opening;
            const QString channels = QString::number(opening.Channels());
            const QString memo = DecodeShiftJis(opening.Memo());
            Apply(opening, [&] {
                SetCurrentCell(document_.ChannelCount() > 0 ? 1 : current, column);
                StringGrid1->scrollToTop();
                Edit1->setText(memo);
                Edit1->setCursorPosition(0);
                memoEdited_ = false;
                ShowOpened(path, channels);
            });
            WarnOfLastRead(path);
        });
    });
}

bool TOpen::SettlingLeftover(const std::filesystem::path& file, const std::function<void()>& work) {
    std::exception_ptr refusal;
    try {
        work();
        return true;
    } catch (...) {
        refusal = std::current_exception();
    }
    if (!Document::RefusedForLeftover(refusal)) std::rethrow_exception(refusal);
    const Leftover leftover = Document::FindLeftover(file);
    if (!leftover.found) std::rethrow_exception(refusal);  // gone, or no copy of ours: as it was
    const QString shown = QDir::toNativeSeparators(QString::fromStdU16String(file.u16string()));
    switch (AskAboutLeftover(this, QString::fromStdString(LeftoverQuestion(shown.toStdString(), leftover)))) {
    case LeftoverAnswer::Restore: Document::RestoreLeftover(file, leftover); break;
    case LeftoverAnswer::KeepFile: Document::DiscardLeftover(file, leftover); break;
    case LeftoverAnswer::Cancel: return false;
    }
    work();
    return true;
}

void TOpen::ShowOpened(const QString& path, const QString& channels) {
    SetLabel(Label5, QDir::toNativeSeparators(path));
    SetLabel(Label6, channels);
    ShowConvertedCount(document_.ConvertedCount());
}

void TOpen::WarnOfLastRead(const QString& path) {
    // One warning at most: a file in UTF-8 cannot have the title in Shift-JIS.
    if (document_.LastReadLooksUtf8())
        WarnOfUtf8(path);
    else if (document_.LastReadLacksTitle())
        WarnOfMissingTitle(path);
    // Another user's file at the name of the file's backup was passed over: the user learns
    // of it, since it may have been planted.
    if (!document_.LastReadForeignBackup().empty())
        ShowWarningBox(this, QString::fromStdString(ForeignBackupWarning(document_.LastReadForeignBackup())));
}

void TOpen::TakeTypedMemo() {
    if (!memoEdited_) return;
    document_.SetMemoText(Edit1->text().toStdU16String());
    memoEdited_ = false;
}

void TOpen::BtnSaveClick() { SaveDocument(); }

bool TOpen::SaveDocument() {
    bool saved = false;
    QString reload;  // the file others changed, to be loaded as they saved it
    RunHandler(this, FileRole::SavedFile, [&] {
        // A memo that cannot be written is refused before the user picks a file.
        TakeTypedMemo();
        const QString offered = SaveDialog1->FileName;
        if (!SaveDialog1->Execute()) return;
        const QString chosen = SaveDialog1->FileName;
        const std::filesystem::path completed = Document::SavePathFor(ToPath(chosen));
        const QString path = QString::fromStdU16String(completed.u16string());
        const std::string shown = QDir::toNativeSeparators(path).toStdString();
        // The dialog asked about overwriting only the name chosen in it.
        if (Document::WouldReplaceUnasked(ToPath(chosen), completed) &&
            !AskYesNo(this, QString::fromStdString(ReplaceQuestion(shown)))) {
            SaveDialog1->FileName = offered;  // a refused name is not offered again
            return;
        }
        // Written off the event loop; the document changes only once the file is saved.
        // What the save may not do unasked is asked, and the save made again.
        Document::SaveConsent consent;
        for (;;) {
            // A copy of the file's old bytes that a save cut short left beside it is settled
            // with the user first.
            std::shared_ptr<Writing> writing;
            if (!SettlingLeftover(completed,
                                  [&] { writing = WriteAside(this, document_.PrepareSave(completed, consent), path); }))
                return;
            switch (writing->outcome) {
            case Document::Saving::Outcome::Saved:
                document_.Saved(writing->saving);
                saved = true;
                SetLabel(Label9, QDir::toNativeSeparators(path));
                if (writing->tooLate) ShowInformationBox(this, QString::fromStdString(SavedBeforeCancelMessage(shown)));
                return;
            case Document::Saving::Outcome::CalledOff: return;  // the file is as it was
            case Document::Saving::Outcome::ChangedSinceRead:
                // The file loaded (or saved) here that another user or program changed
                // since: their work is not overwritten unasked.
                switch (AskAboutChangedFile(this, QString::fromStdString(ChangedSinceReadQuestion(shown)))) {
                case ChangedFileAnswer::Overwrite: consent.overwriteChanged = true; continue;
                case ChangedFileAnswer::LoadTheirs: reload = path; return;
                case ChangedFileAnswer::Cancel: return;
                }
                return;
            case Document::Saving::Outcome::OtherNames:
                if (!AskYesNo(this, QString::fromStdString(OtherNamesQuestion(shown, writing->saving.OtherNames()))))
                    return;
                consent.rewriteOtherNames = true;
                continue;
            }
            return;
        }
    });
    if (!reload.isEmpty()) LoadConfigFrom(reload);
    return saved;
}

void TOpen::StringGrid1DblClick() {
    const int row = CurrentRow();
    if (row == 0) return;
    // The row flipped is in sight, whatever the user scrolled to since it became current.
    StringGrid1->scrollTo(StringGrid1->currentIndex());
    RunHandler(this, FileRole::NoFile, [&] {
        ShowConvertedCount(document_.Toggle(row));
        model_->MarkChanged(row);
    });
}

void TOpen::Button1Click() { close(); }

void TOpen::N6Click() {
    // Made here the first time: memory running out is told like any other error.
    RunHandler(this, FileRole::NoFile, [&] {
        if (about_) ShowModeless(about_());
    });
}

void TOpen::N8Click() {
    RunHandler(this, FileRole::NoFile, [&] {
        if (howTo_) ShowModeless(howTo_());
    });
}

void TOpen::closeEvent(QCloseEvent* event) {
    // A question that could not be asked keeps the window open: nothing is lost unasked.
    bool mayClose = false;
    RunHandler(this, FileRole::NoFile, [&] { mayClose = MaySetChangesAside(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    CloseToolWindows();
    // Open About or How-to windows would keep the application alive: closing the main
    // window ends it.
    QApplication::quit();
}

bool TOpen::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Label5 || watched == Label9) && event->type() == QEvent::ToolTip) {
        auto* label = static_cast<QLabel*>(watched);
        const QWidget* shown = clientScroll_->viewport();
        const QRect inView(label->mapTo(shown, QPoint(0, 0)), label->size());
        if (!label->text().isEmpty() && !shown->rect().contains(inView))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), label->text(), label);
        else
            QToolTip::hideText();
        return true;
    }
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
        if (!key->isAutoRepeat()) StringGrid1DblClick();  // a held key flips once
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return true;  // a right or middle double-click changes no mark
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The first click of a double-click on a row has made that row current; make sure
        // of it even when that click went elsewhere (to a window being activated).
        if (watched == StringGrid1->viewport()) {
            const QModelIndex index = StringGrid1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid()) StringGrid1->setCurrentIndex(index);
        }
        StringGrid1DblClick();
        // The header gets no double-click of its own (no resizing or sorting).
        return watched == StringGrid1->horizontalHeader()->viewport();
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace quillon

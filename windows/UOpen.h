// The main window: builds the channel table from a data file, loads and saves
// configuration files, and flips a channel's mark on a double-click of its row.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "Document.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTableView;

namespace quillon {

class ChannelGridModel;
class TFileDialog;
class TMyStr;
class TResultWindow;

class TOpen : public QMainWindow {
    Q_OBJECT
public:
    explicit TOpen(QWidget* parent = nullptr);
    ~TOpen() override;

    // The channel count N: channel rows are the grid's rows 1 .. N.
    int ChannelCount() const { return document_.ChannelCount(); }

    // The About and How-to windows that the Help menu shows, each given by a function
    // that makes it the first time.
    void SetHelpWindows(std::function<QWidget*()> about, std::function<QWidget*()> howTo);

    // A path handed over by the command line or dropped on the window: a "*.csv" file
    // (any case) builds a new table as 新規作成 does, with the strain option as it is now;
    // a "*.txt" file is loaded as 編集 does; anything else is refused with a message. The
    // file counts as chosen in the dialog of its kind, and changes not saved are asked
    // about first, as with the buttons.
    void OpenFile(const QString& path);

    // Whether the marks or the memo (as typed) differ from what the last new table, load or
    // save left.
    bool HasUnsavedChanges() const;

    // Event handlers.
    void FormCreate();
    void BtnNewClick();
    void BtnEditClick();
    void BtnSaveClick();
    void StringGrid1DblClick();
    void Button1Click();
    void N2Click() { BtnNewClick(); }
    void N3Click() { BtnEditClick(); }
    void N4Click() { BtnSaveClick(); }
    void N7Click() { Button1Click(); }
    void N6Click();
    void N8Click();
    // The Tools menu (UTools.cpp): データに合わせる, データと照合, 符号の確認.
    void N10Click();
    void N11Click();
    void N12Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // One file dropped on the window is opened as by OpenFile.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Tests and benchmarks reach the document behind the grid (tests/support/OpenWindowAccess.h).
    friend struct OpenWindowAccess;
    // The work of 新規作成 and 編集 once a path has been chosen.
    void NewTableFrom(const QString& path);
    void LoadConfigFrom(const QString& path);
    void CreateControls();
    // Asks whether to save changes not saved before they are thrown away, and saves them
    // when told to. Returns whether the work may go on: nothing to save, the user chose
    // not to save, or the save succeeded.
    bool MaySetChangesAside();
    // The save command. Returns whether the file was written.
    bool SaveDocument();
    // Runs `work`, a load or a save of `file`. Where it is refused because of the copy of
    // the file's old bytes that a save cut short left beside it, asks what to do with the
    // copy (put it back, keep the file as it is, or cancel), does it and runs `work` once
    // more. Returns false when the user cancelled: nothing was done.
    bool SettlingLeftover(const std::filesystem::path& file, const std::function<void()>& work);
    void CreateMenu();
    // The grid row (1 = first channel row) of the current cell, 0 when there is none.
    int CurrentRow() const;
    // The column of the current cell, 0 when there is none.
    int CurrentColumn() const;
    // Makes the cell current at that grid row (moved into the rows there are) and column.
    void SetCurrentCell(int row, int column);
    void ShowConvertedCount(int converted);
    // Puts a new table or a load into the document and the grid, and then `show`s it (the
    // labels, the memo, the current cell): when any of it fails, the document, the grid and
    // what `show` changes are put back as they were, and the error goes on up.
    void Apply(Document::Opening& opening, const std::function<void()>& show);
    // Shows the file just opened, its channel count and the converted count.
    void ShowOpened(const QString& path, const QString& channels);
    // Once a file is in: warns when it looks like UTF-8, or else when a loaded file does not
    // begin with the configuration title.
    void WarnOfLastRead(const QString& path);
    // Tells the user that a data or configuration file just read looks like UTF-8.
    void WarnOfUtf8(const QString& path);
    // Tells the user that a file just loaded does not begin with the configuration title.
    void WarnOfMissingTitle(const QString& path);
    // Hands a memo typed since it was last set to the document, which refuses one that
    // cannot be written (MemoError).
    void TakeTypedMemo();

    // The Tools menu and its work, once a data file has been chosen (UTools.cpp).
    void CreateToolsMenu();
    void CarryMarksTo(const QString& path);
    void CheckAgainst(const QString& path);
    void PreviewOn(const QString& path);
    void CloseToolWindows();

    Document document_;
    ChannelGridModel* model_ = nullptr;
    TResultWindow* checkWindow_ = nullptr;    // made at the first check
    TResultWindow* previewWindow_ = nullptr;  // made at the first preview
    bool memoEdited_ = false;  // the user changed the memo box since the document's memo was set
    std::function<QWidget*()> about_;
    std::function<QWidget*()> howTo_;
    QScrollArea* clientScroll_ = nullptr;  // the client area, scrolling on small screens

    // Controls, named as in the design. Each also carries its name as objectName, by which
    // tests and the benchmarks find them.
    QLabel* Label1 = nullptr;
    QPushButton* BtnNew = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* BtnEdit = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QTableView* StringGrid1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* CBStrain = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* Button1 = nullptr;
    TFileDialog* OpenDialog1 = nullptr;
    TFileDialog* OpenDialog2 = nullptr;
    TFileDialog* SaveDialog1 = nullptr;
    TMyStr* MyStr1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N7 = nullptr;
    QMenu* N5 = nullptr;
    QAction* N8 = nullptr;
    QAction* N6 = nullptr;
    QMenu* N9 = nullptr;  // ツール
    QAction* N10 = nullptr;
    QAction* N11 = nullptr;
    QAction* N12 = nullptr;
};

}  // namespace quillon

// The windows as a user meets them on a desktop: the fonts the design asks for, Qt's own
// texts in Japanese, the real file dialogs, mouse buttons and keys, a dark desktop palette,
// the menu bar in the system's look, and names for screen readers.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDebug>
#include <QDirIterator>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "OpenWindowFixture.h"
#include "StartUp.h"
#include "VclStyle.h"

namespace quillon {
namespace {

// ---- Fonts -------------------------------------------------------------------------------

// The design's two font names resolve to an installed family asked for by its own name (no
// look-up through substitutes and fallbacks), the first proportional, the second fixed.
// CTest runs this in the C and the Japanese locale, where fontconfig names the families in
// Japanese.
TEST(DesignFonts, ResolveToTheInstalledProportionalAndFixedFaces) {
    const struct {
        QString design;
        bool fixed;
    } fonts[] = {{kMsPGothic, false}, {kMsGothic, true}};
    for (const auto& f : fonts) {
        const QFont font = DesignFont(f.design, 13, true);
        EXPECT_TRUE(QFontDatabase::families().contains(font.family())) << font.family().toStdString();
        EXPECT_EQ(QFontInfo(font).family(), font.family());
        const QFontMetrics metrics(font);
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")) == metrics.horizontalAdvance(QStringLiteral("WWWW")),
                  f.fixed)
            << f.design.toStdString() << " -> " << QFontInfo(font).family().toStdString();
        for (char32_t c : QStringLiteral("メモ符号変換○●μＱ").toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << f.design.toStdString() << ": U+" << std::hex << unsigned(c);
    }
}

// Where the design's fonts are installed themselves (on a Japanese Windows, or under Wine
// with its font replacements), they are used as they are, not replaced.
TEST(DesignFonts, AreUsedAsTheyAreWhereInstalled) {
    for (const QString& design : {kMsPGothic, kMsGothic}) {
        if (!QFontDatabase::hasFamily(design)) GTEST_SKIP() << "the design's fonts are not installed here";
        const QFont font = DesignFont(design, 13, false);
        EXPECT_EQ(QFont::substitutes(design), QStringList()) << design.toStdString();
        EXPECT_EQ(font.family(), QFontInfo(QFont(design)).family()) << design.toStdString();
    }
}

// ---- Qt's own texts ----------------------------------------------------------------------

TEST(QtTexts, AreJapanese) {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').left(2), "はい");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&').left(3), "いいえ");
    // The file dialog's texts, without a dialog that would keep its state on Windows.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
}

// ---- Mouse and keyboard ------------------------------------------------------------------

TEST_F(OpenWindow, OnlyTheLeftButtonsDoubleClickFlipsAMark) {
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm,m\nmm,mm\n");
    NewTable(dir / "d.csv");
    const struct {
        Qt::MouseButton button;
        QString mark;
    } cases[] = {{Qt::RightButton, kKeep}, {Qt::MiddleButton, kKeep}, {Qt::LeftButton, kConvert}};
    for (const auto& c : cases) {
        const QPoint at = Grid()->visualRect(Grid()->model()->index(1, 1)).center();
        QTest::mousePress(Grid()->viewport(), c.button, {}, at);
        QTest::mouseRelease(Grid()->viewport(), c.button, {}, at);
        QTest::mouseDClick(Grid()->viewport(), c.button, {}, at);
        EXPECT_EQ(Cell(3, 2), c.mark) << c.button;
        EXPECT_EQ(LabelText("Label12"), c.mark == kKeep ? "0" : "1") << c.button;
    }
    // The header row too.
    QTest::mouseDClick(Grid()->horizontalHeader()->viewport(), Qt::RightButton, {}, QPoint(60, 10));
    EXPECT_EQ(Cell(3, 2), kConvert);
}

TEST_F(OpenWindow, SpaceFlipsTheCurrentRowAndMovesNothing) {
    WriteBytes(dir / "d.csv", "t\nP1,P2,P3\nm,m,m\nmm,mm,mm\n");
    NewTable(dir / "d.csv");
    Grid()->setFocus();
    Grid()->setCurrentIndex(Grid()->model()->index(1, 2));
    QTest::keyClick(Grid(), Qt::Key_Space);
    EXPECT_EQ(Column(3, 1, 3), QStringList({kKeep, kConvert, kKeep}));
    EXPECT_EQ(LabelText("Label12"), "1");
    EXPECT_EQ(CurrentRow(), 2);
    QTest::keyClick(Grid(), Qt::Key_Space);
    EXPECT_EQ(Column(3, 1, 3), QStringList({kKeep, kKeep, kKeep}));
    EXPECT_EQ(CurrentRow(), 2);
}

TEST_F(OpenWindow, EnterPressesTheFocusedButton) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const std::string name = key == Qt::Key_Return ? "return" : "enter";
        WriteBytes(dir / (name + ".csv"), "t\nP1\nm\nmm\n");
        const QString data = QString::fromStdString((dir / (name + ".csv")).string());
        const QString saved = QString::fromStdString((dir / name).string());
        Dialog("OpenDialog1")->SetNextAnswer(data);
        Find<QPushButton>("BtnNew")->setFocus();
        QTest::keyClick(Find<QPushButton>("BtnNew"), key);
        EXPECT_EQ(LabelText("Label5"), data) << name;
        Dialog("SaveDialog1")->SetNextAnswer(saved);
        Find<QPushButton>("BtnSave")->setFocus();
        QTest::keyClick(Find<QPushButton>("BtnSave"), key);
        EXPECT_EQ(LabelText("Label9"), saved + ".txt") << name;
    }
    Find<QPushButton>("Button1")->setFocus();
    QTest::keyClick(Find<QPushButton>("Button1"), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
}

// ---- Current cell ------------------------------------------------------------------------

TEST_F(OpenWindow, NewTableAndLoadKeepTheCurrentColumn) {
    WriteBytes(dir / "d.csv", "t\nP1,P2,P3\nm,m,m\nmm,mm,mm\n");
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\nT,2,b,u\r\n");
    NewTable(dir / "d.csv");
    Grid()->setCurrentIndex(Grid()->model()->index(2, 3));
    NewTable(dir / "d.csv");
    EXPECT_EQ(Grid()->currentIndex().row(), 2);
    EXPECT_EQ(Grid()->currentIndex().column(), 3);
    Load(dir / "c.txt");
    EXPECT_EQ(Grid()->currentIndex().row(), 0);
    EXPECT_EQ(Grid()->currentIndex().column(), 3);
}

// ---- Colours and the menu bar ------------------------------------------------------------

// Under a dark desktop palette the windows look exactly as under a light one.
TEST(DarkDesktop, WindowsLookTheSameAsUnderALightPalette) {
    // The windows are drawn without being shown: no window is active, so neither focus nor
    // a blinking text cursor can tell the two renders apart.
    auto render = [](const QPalette& desktop) {
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(desktop);
        QList<QImage> images;
        {
            ApplicationWindows windows;
            images << windows.Open.centralWidget()->grab().toImage() << windows.HowTo().grab().toImage()
                   << windows.About().grab().toImage();
        }
        QApplication::setPalette(saved);
        return images;
    };
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    QPalette light(QColor(0xF0, 0xF0, 0xF0), QColor(0xFF, 0xFF, 0xFF));
    const QList<QImage> underDark = render(dark), underLight = render(light);
    const char* names[] = {"main window", "How-to window", "About window"};
    ASSERT_EQ(underDark.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(underDark[i].isNull()) << names[i];
        EXPECT_TRUE(underDark[i] == underLight[i]) << names[i];
    }
}

TEST_F(OpenWindow, MenuBarAndMenusUseTheSystemsMenuFontAndColours) {
    QMenuBar* bar = window->menuBar();
    EXPECT_EQ(bar->font(), QApplication::font(bar));
    EXPECT_EQ(bar->palette().color(QPalette::ButtonText), QApplication::palette(bar).color(QPalette::ButtonText));
    EXPECT_EQ(bar->palette().color(QPalette::Window), QApplication::palette(bar).color(QPalette::Window));
    for (QAction* top : bar->actions()) {
        EXPECT_EQ(top->menu()->font(), QApplication::font(top->menu())) << top->text().toStdString();
        EXPECT_EQ(top->menu()->palette().color(QPalette::WindowText),
                  QApplication::palette(top->menu()).color(QPalette::WindowText));
    }
}

// ---- Accessibility -----------------------------------------------------------------------

TEST_F(OpenWindow, ScreenReadersGetNamesForTheMemoTheValuesAndTheGrid) {
    const struct {
        const char* control;
        QString name;
    } cases[] = {{"Edit1", "メモ"},          {"Label5", "入力ファイル"},     {"Label6", "チャンネル数"},
                 {"Label12", "変換チャンネル数"}, {"Label9", "出力ファイル"}, {"StringGrid1", "チャンネル一覧"}};
    for (const auto& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Find<QWidget>(c.control));
        ASSERT_NE(accessible, nullptr) << c.control;
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << c.control;
    }
    // The values themselves come as the labels' descriptions.
    WriteBytes(dir / "d.csv", "t\nP1,P2\nm,m\nmm," + kMu + "\n");
    NewTable(dir / "d.csv");
    const std::pair<const char*, QString> values[] = {
        {"Label5", QString::fromStdString((dir / "d.csv").string())}, {"Label6", "2"}, {"Label12", "1"}};
    for (const auto& [control, value] : values)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QWidget>(control))->text(QAccessible::Description), value)
            << control;
}

// ---- What the window manager gets ---------------------------------------------------------

// The title a window has on the X server (_NET_WM_NAME, as the window manager reads it).
QString WindowManagerTitle(QWidget* window) {
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // UTF-8 as it is, not escaped
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"),
                                          QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000)) return QStringLiteral("(xprop did not finish)");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype open = out.indexOf(QLatin1Char('"'));
    return open < 0 ? out : out.mid(open + 1, out.lastIndexOf(QLatin1Char('"')) - open - 1);
}

// Runs `act` on the next modal window of kind W as soon as it is shown.
template <typename W>
void OnNext(std::function<void(W*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* modal = qobject_cast<W*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

void OnNextModal(std::function<void(QWidget*)> act) { OnNext<QWidget>(std::move(act)); }

// Runs on an X server only (scripts/xvfb-tests, with a window manager): offscreen there is no
// window manager to read a title.
TEST(WindowManager, GetsTheDesignsCaptionsAlone) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    ApplicationWindows windows;
    windows.Open.show();
    windows.Open.N6Click();
    windows.Open.N8Click();
    for (QWidget* w : {static_cast<QWidget*>(&windows.Open), static_cast<QWidget*>(&windows.About()),
                       static_cast<QWidget*>(&windows.HowTo())})
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(WindowManagerTitle(&windows.Open), " Quillon Ver2.0");
    EXPECT_EQ(WindowManagerTitle(&windows.About()), "バージョン情報");
    EXPECT_EQ(WindowManagerTitle(&windows.HowTo()), " 使い方");

    QStringList dialogs;
    for (const char* name : {"OpenDialog1", "SaveDialog1"}) {
        auto* dialog = windows.Open.findChild<TFileDialog*>(name);
        OnNextModal([&](QWidget* modal) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
            dialogs << WindowManagerTitle(modal) + QStringLiteral("|") + modal->windowTitle();
            static_cast<QDialog*>(modal)->reject();
        });
        dialog->Execute();
    }
    EXPECT_EQ(dialogs, QStringList({"開く|開く", "名前を付けて保存|名前を付けて保存"}));

    QString errorBox;
    OnNextModal([&](QWidget* modal) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
        errorBox = WindowManagerTitle(modal);
        static_cast<QDialog*>(modal)->reject();
    });
    ShowErrorBox(&windows.Open, QStringLiteral("エラー"));
    EXPECT_EQ(errorBox, "Quillon 2.0");
}

// ---- The real file dialogs ---------------------------------------------------------------

// Runs `act` on the file dialog as soon as it is shown.
void OnNextDialog(std::function<void(QFileDialog*)> act) { OnNext<QFileDialog>(std::move(act)); }

QLineEdit* FileNameBox(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Goes to the file's folder and types its name as a user does, letter by letter (the
// completion pop-up comes up), then presses Return.
void TypeAndAccept(QFileDialog* dialog, const QString& path) {
    dialog->setDirectory(QFileInfo(path).absolutePath());
    QLineEdit* name = FileNameBox(dialog);
    name->selectAll();
    QTest::keyClicks(name, QFileInfo(path).fileName());
    QTest::keyClick(name, Qt::Key_Return);
    if (dialog->isVisible()) QTest::keyClick(name, Qt::Key_Return);  // the first closed the pop-up
}

struct DialogCase {
    const char* dialog;
    const char* button;
    QStringList filters;
};
const DialogCase kDialogs[] = {
    {"OpenDialog1", "BtnNew", {"標準形式データファイル(*.csv)", "すべて(*.*)"}},
    {"OpenDialog2", "BtnEdit", {"構成ファイル(*.txt)", "すべて(*.*)"}},
    {"SaveDialog1", "BtnSave", {"構成ファイル(*.txt)", "すべて(*.*)"}},
};

// Each dialog shows the design's filters and offers the name last chosen in it, selected;
// a cancel does not change what it offers; each button's Qt dialog is made once and kept,
// hidden, for its next runs, and nothing else of a dialog stays behind.
TEST_F(OpenWindow, RealDialogsOfferTheLastChosenNameAndLeaveNothingBehind) {
    WriteBytes(dir / "d.csv", "t\nP1\nm\nmm\n");
    WriteBytes(dir / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\n");
    WriteBytes(dir / "noext", "x");
    const QString folder = QtPath(dir.path());
    const QString chosen[] = {folder + "/d.csv", folder + "/c.txt", folder + "/s.txt"};
    int i = 0;
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.dialog);
        const QWidgetList before = QApplication::topLevelWidgets();
        QStringList filters;
        bool allShowsNoExtension = false;
        QList<QFileDialog*> shown;
        OnNextDialog([&](QFileDialog* dialog) {
            shown << dialog;
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int k = 0; k < types->count(); ++k) filters << types->itemText(k);
            types->setCurrentIndex(1);
            emit types->activated(1);
            emit types->textActivated(types->itemText(1));
            dialog->setDirectory(folder);
            auto* model = dialog->findChild<QFileSystemModel*>();
            QTest::qWaitFor([&] { return model->index(folder + "/d.csv").isValid(); }, 3000);
            allShowsNoExtension = model->index(folder + "/noext").isValid();
            types->setCurrentIndex(0);
            emit types->activated(0);
            TypeAndAccept(dialog, chosen[i]);
        });
        Click(c.button);
        EXPECT_EQ(filters, c.filters);
        EXPECT_TRUE(allShowsNoExtension);
        EXPECT_EQ(Dialog(c.dialog)->FileName, chosen[i]);
        QApplication::processEvents();
        // What the run left: the kept dialog and its completion pop-up, hidden.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_TRUE(w == window.get() || !w->isVisible()) << w->metaObject()->className();
            if (before.contains(w) || w == shown.value(0)) continue;
            bool popup = false;
            for (QCompleter* completer : shown.value(0)->findChildren<QCompleter*>()) popup |= completer->popup() == w;
            EXPECT_TRUE(popup) << w->metaObject()->className();
        }
        const int afterFirst = QApplication::topLevelWidgets().size();

        // Typed, then cancelled: the next run offers the chosen name again, selected.
        QStringList offered;
        OnNextDialog([&](QFileDialog* dialog) {
            shown << dialog;
            offered << FileNameBox(dialog)->text() << FileNameBox(dialog)->selectedText();
            QTest::keyClicks(FileNameBox(dialog), "typed");
            dialog->reject();
        });
        Click(c.button);
        OnNextDialog([&](QFileDialog* dialog) {
            shown << dialog;
            offered << FileNameBox(dialog)->text() << FileNameBox(dialog)->selectedText()
                    << QDir(dialog->directory()).absolutePath();
            dialog->reject();
        });
        Click(c.button);
        const QString name = QFileInfo(chosen[i]).fileName();
        EXPECT_EQ(offered, QStringList({name, name, name, name, folder}));
        ASSERT_EQ(shown.size(), 3);
        EXPECT_TRUE(shown[0] == shown[1] && shown[1] == shown[2]) << "a dialog made anew";
        EXPECT_EQ(QApplication::topLevelWidgets().size(), afterFirst);
        EXPECT_EQ(Dialog(c.dialog)->FileName, chosen[i]);
        ++i;
    }
}

// A kept dialog without a name of its own offers none: what was typed in it and cancelled
// is gone at its next run.
TEST_F(OpenWindow, ADialogWithoutANameOffersNothingTypedBefore) {
    QStringList offered;
    for (int run = 0; run < 2; ++run) {
        OnNextDialog([&](QFileDialog* dialog) {
            offered << FileNameBox(dialog)->text();
            QTest::keyClicks(FileNameBox(dialog), "typed");
            dialog->reject();
        });
        Click("BtnEdit");
    }
    EXPECT_EQ(offered, QStringList({"", ""}));
}

// A dialog opening for the first time starts in the folder the previous dialog was in.
TEST_F(OpenWindow, FirstSaveDialogStartsBesideTheDataFile) {
    TempDir other;
    WriteBytes(other / "d.csv", "t\nP1\nm\nmm\n");
    const QString folder = QtPath(other.path());
    OnNextDialog([&](QFileDialog* dialog) {  // the whole path pasted into the name box
        FileNameBox(dialog)->setText(folder + "/d.csv");
        QTest::keyClick(FileNameBox(dialog), Qt::Key_Return);
    });
    Click("BtnNew");
    ASSERT_EQ(LabelText("Label5"), QDir::toNativeSeparators(folder + "/d.csv"));
    QString startedIn;
    OnNextDialog([&](QFileDialog* dialog) {
        startedIn = QDir(dialog->directory()).absolutePath();
        dialog->reject();
    });
    Click("BtnSave");
    EXPECT_EQ(startedIn, folder);
}

// A file opened from outside the dialogs (the command line, a drop) counts as chosen in the
// dialog of its kind: that dialog offers it, and the save dialog starts in its folder.
TEST_F(OpenWindow, AFileFromOutsideSetsWhereTheDialogsStart) {
    TempDir other;
    WriteBytes(other / "d.csv", "t\nP1\nm\nmm\n");
    WriteBytes(other / "c.txt", kTitle + "\r\nmemo\r\nT,1,a,u\r\n");
    const QString folder = QtPath(other.path());
    const struct {
        const char* file;
        const char* button;
    } cases[] = {{"d.csv", "BtnNew"}, {"c.txt", "BtnEdit"}, {"d.csv", "BtnSave"}, {"c.txt", "BtnSave"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.button);
        window->OpenFile(folder + "/" + c.file);
        ASSERT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        QString startedIn, offered;
        OnNextDialog([&](QFileDialog* dialog) {
            startedIn = QDir(dialog->directory()).absolutePath();
            offered = FileNameBox(dialog)->text();
            dialog->reject();
        });
        Click(c.button);
        EXPECT_EQ(startedIn, folder);
        if (std::string(c.button) != "BtnSave") {
            EXPECT_EQ(offered, QString::fromUtf8(c.file));
        }
    }
}

#ifndef _WIN32  // Qt's own dialog; Windows has its own
// Qt's dialog opens wide enough for the size and date of a file, as the system's locale
// writes them (a Japanese date is wider than the English one Qt sizes its columns for), where
// the screen has room.
TEST_F(OpenWindow, RealDialogsShowTheSizeAndDateOfAFileWhole) {
    const std::filesystem::path file = dir / "d.csv";
    WriteBytes(file, "t\nP1\nm\nmm\n" + std::string(15400, '0'));
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(24 * 300));
    const QString folder = QtPath(dir.path());
    QStringList cut;
    QRect dialogFrame, area;
    OnNextDialog([&](QFileDialog* dialog) {
        dialog->setDirectory(folder);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QString path = folder + "/d.csv";
        QTest::qWaitFor([&] { return model->index(path).isValid() && view->visualRect(model->index(path)).isValid(); }, 3000);
        QApplication::processEvents();
        for (int column : {1, 3}) {
            const QModelIndex index = model->index(path, column);
            const QString text = index.data().toString();
            // The text and the view's margins around it (as a cell of the grid counts them).
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            const int needed = view->fontMetrics().horizontalAdvance(text) + 2 * margin;
            if (view->header()->sectionSize(column) < needed)
                cut << QStringLiteral("%1 in %2 < %3").arg(text).arg(view->header()->sectionSize(column)).arg(needed);
        }
        dialogFrame = dialog->frameGeometry();
        area = dialog->screen()->availableGeometry();
        dialog->reject();
    });
    Click("BtnNew");
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_TRUE(area.contains(dialogFrame)) << "the dialog stays on the screen";
}
#endif

// A refused replace does not become the name the save dialog offers.
TEST_F(OpenWindow, RefusedReplaceIsNotOfferedAgain) {
    WriteBytes(dir / "out.txt", "old");
    const QString kept = QString::fromStdString((dir / "kept.txt").string());
    Save(kept);
    Save(QString::fromStdString((dir / "out").string()));  // asks, and no is the answer
    ASSERT_EQ(messages.questions.size(), 1);
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "old");
    EXPECT_EQ(Dialog("SaveDialog1")->FileName, kept);
}

#ifdef _WIN32
// What Qt programs keep in the registry on Windows, where Qt's file dialog would keep its
// state: every value under HKEY_CURRENT_USER\Software\QtProject.
QStringList QtRegistry() {
    // Opened at the Software key, which exists: QSettings would make a key it is opened at.
    QSettings settings(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
    settings.beginGroup(QStringLiteral("QtProject"));
    QStringList values;
    for (const QString& key : settings.allKeys()) {
        QString value;
        QDebug(&value) << settings.value(key);
        values << key + QLatin1Char('=') + value;
    }
    return values;
}
#endif

// Nothing is written to the user's folders (or on Windows to the registry): the dialogs
// run in a child process whose home and configuration folders are empty temporary folders,
// which stay empty.
TEST(UserFolders, DialogsWriteNothing) {
    if (qEnvironmentVariableIsSet("QUILLON_DIALOG_CHILD")) {
        TempDir dir;
        WriteBytes(dir / "d.csv", "t\nP1\nm\nmm\n");
        const QString folder = QtPath(dir.path());
        MessageRecorder messages;
        TOpen window;
        window.show();
        const std::pair<const char*, const char*> runs[] = {
            {"BtnNew", "d.csv"}, {"BtnSave", "s.txt"}, {"BtnEdit", "s.txt"}, {"BtnNew", "d.csv"}};
        for (const auto& [button, name] : runs) {
            OnNextDialog([&](QFileDialog* dialog) { TypeAndAccept(dialog, folder + "/" + name); });
            QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
        }
        EXPECT_EQ(messages.errors, QStringList());
        EXPECT_EQ(window.findChild<QLabel*>("Label9")->text(), QDir::toNativeSeparators(folder + "/s.txt"));
        return;
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_DIALOG_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    child.setProcessEnvironment(env);
#ifdef _WIN32
    const QStringList registry = QtRegistry();
#endif
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UserFolders.DialogsWriteNothing")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    QStringList left;
    for (QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        left << it.next();
    EXPECT_EQ(left, QStringList({home.path() + "/.config"}));
#ifdef _WIN32
    EXPECT_EQ(QtRegistry(), registry);
#endif
}

}  // namespace
}  // namespace quillon

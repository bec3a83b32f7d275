// The main window under test, shown offscreen, with the helpers its tests share: controls
// found by name, the grid read through its model (its header row is the horizontal
// header), dialogs pre-answered and the error box recorded.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>

#include "FileBytes.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "TempDir.h"
#include "UOpen.h"

namespace quillon {

using testing::kMemo;
using testing::kMu;
using testing::kTitle;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A path as Qt writes it, with "/" between names on every system; the labels show it with
// the system's own separators (QDir::toNativeSeparators).
// A path as a dialog hands it over: its own bytes taken as UTF-8 on Linux, as Qt takes a
// name there (so that a name that is not UTF-8 reaches the window as Qt would give it);
// its UTF-16 on Windows, where string() would give the ANSI code page's bytes.
inline QString DialogAnswer(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdU16String(path.u16string());
#else
    return QString::fromStdString(path.string());
#endif
}

inline QString QtPath(const std::filesystem::path& path) {
    return QDir::fromNativeSeparators(QString::fromStdU16String(path.u16string()));
}

inline const QString kKeep = QStringLiteral("○"), kConvert = QStringLiteral("●");

// The event loop's longest pause while it runs, in ms: the longest gap between two ticks.
class Pulse {
public:
    Pulse() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.elapsed() - last_);
            last_ = clock_.elapsed();
        });
        timer_.start(10);
    }
    void Stop() { timer_.stop(); }
    qint64 Longest() const { return longest_; }

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0, longest_ = 0;
};

class OpenWindow : public ::testing::Test {
protected:
    OpenWindow() : window(std::make_unique<TOpen>()) {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename T>
    T* Find(const char* name) {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString LabelText(const char* name) { return Find<QLabel>(name)->text(); }
    QTableView* Grid() { return Find<QTableView>("StringGrid1"); }
    QString Cell(int column, int row) {
        if (row == 0) return Grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        return Grid()->model()->index(row - 1, column).data().toString();
    }
    QStringList Column(int column, int from, int to) {
        QStringList cells;
        for (int row = from; row <= to; ++row) cells << Cell(column, row);
        return cells;
    }
    int GridRows() { return Grid()->model()->rowCount() + 1; }
    int CurrentRow() { return Grid()->currentIndex().isValid() ? Grid()->currentIndex().row() + 1 : 0; }
    TFileDialog* Dialog(const char* name) { return Find<TFileDialog>(name); }

    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // Opens a data file through the new-table button.
    void NewTable(const std::filesystem::path& path) {
        Dialog("OpenDialog1")->SetNextAnswer(DialogAnswer(path));
        Click("BtnNew");
    }
    void Load(const std::filesystem::path& path) {
        Dialog("OpenDialog2")->SetNextAnswer(DialogAnswer(path));
        Click("BtnEdit");
    }
    void Save(const QString& chosen) {
        Dialog("SaveDialog1")->SetNextAnswer(chosen);
        Click("BtnSave");
    }
    // A real double-click: press, release, then the double-click event.
    void DoubleClickAt(QWidget* target, QPoint at) {
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    }
    void DoubleClickRow(int row) {
        DoubleClickAt(Grid()->viewport(), Grid()->visualRect(Grid()->model()->index(row - 1, 1)).center());
    }
    void DoubleClickHeader() { DoubleClickAt(Grid()->horizontalHeader()->viewport(), QPoint(60, 10)); }
    void DoubleClickBelowRows() { DoubleClickAt(Grid()->viewport(), QPoint(60, Grid()->viewport()->height() - 3)); }

    // Everything a refused file or a cancel must leave as it was.
    QStringList VisibleState() {
        QStringList state{LabelText("Label5"),
                          LabelText("Label6"),
                          LabelText("Label9"),
                          LabelText("Label12"),
                          Find<QLineEdit>("Edit1")->text(),
                          QString::number(window->ChannelCount()),
                          QString::number(GridRows()),
                          QString::number(CurrentRow())};
        for (int row = 0; row < GridRows(); ++row)
            for (int column = 0; column < 5; ++column) state << Cell(column, row);
        return state;
    }

    TempDir dir;
    MessageRecorder messages;
    std::unique_ptr<TOpen> window;
};

}  // namespace quillon

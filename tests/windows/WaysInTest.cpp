// Ways into the main window besides its dialogs, each ending in the work of 新規作成 or
// 編集: a file named on the command line (the functions start-up calls: the parse of the
// arguments and TOpen::OpenFile) and a file dropped on the window (real drag and drop
// events); and the warning for a file written in UTF-8 instead of Shift-JIS.
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "CommandLine.h"
#include "OpenWindowFixture.h"

namespace quillon {
namespace {

// A data file with three channels, one of them a strain gauge, and a configuration file
// with two, in Shift-JIS.
const std::string kDataFile = "title\r\nP1,P2,SG\r\nm1,m2,m3\r\nmm,kN," + kMu + "\r\n1,2,3\r\n";
const std::string kConfigFile = kTitle + "\r\nfrom file\r\nT,1,a,mm\r\nC,2,b," + kMu + "\r\n";

class WaysIn : public OpenWindow {
protected:
    WaysIn() {
        WriteBytes(dir / "data.csv", kDataFile);
        WriteBytes(dir / "DATA.CSV", kDataFile);
        WriteBytes(dir / "conf.txt", kConfigFile);
        WriteBytes(dir / "notes.dat", kDataFile);
        WriteBytes(dir / "noextension", kDataFile);
        std::filesystem::create_directory(dir / "folder");
        std::filesystem::create_directory(dir / "folder.csv");
    }
    QString Path(const std::string& name) { return QString::fromStdString((dir / name).string()); }

    // What a new table from kDataFile or a load of kConfigFile shows.
    void ExpectTableOf(const std::string& name) {
        EXPECT_EQ(LabelText("Label5"), Path(name));
        if (name == "conf.txt") {
            EXPECT_EQ(LabelText("Label6"), QStringLiteral("2"));
            EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), QStringLiteral("from file"));
            EXPECT_EQ(Column(3, 1, 2), (QStringList{kKeep, kConvert}));
        } else {
            EXPECT_EQ(LabelText("Label6"), QStringLiteral("3"));
            EXPECT_EQ(Column(1, 1, 3), (QStringList{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("SG")}));
            EXPECT_EQ(Column(3, 1, 3), (QStringList{kKeep, kKeep, kConvert}));
        }
        EXPECT_EQ(LabelText("Label12"), QStringLiteral("1"));
        EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(QLatin1Char('\n')).toStdString();
    }

    // Drags `urls` onto the middle of the grid and drops them there, as a file manager
    // does, then lets the window take the drop up.
    bool Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window->mapFromGlobal(Grid()->mapToGlobal(Grid()->rect().center()));
        // Qt hands a drag to the nearest widget under the pointer that takes drops: over
        // the grid, that is the window itself.
        QWidget* target = window->childAt(at);
        while (target && !target->acceptDrops()) target = target->parentWidget();
        EXPECT_EQ(target, window.get());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
};

TEST_F(WaysIn, CommandLineFileOpensAsTheCommandsWould) {
    // The window as start-up leaves it: no argument changes nothing.
    const QStringList atStart = VisibleState();
    EXPECT_EQ(ParseArguments({QStringLiteral("quillon")}).file, QString());
    EXPECT_FALSE(ParseArguments({QStringLiteral("quillon")}).exitCode);
    EXPECT_EQ(VisibleState(), atStart);

    for (const std::string name : {"data.csv", "DATA.CSV", "conf.txt"}) {
        SCOPED_TRACE(name);
        window = std::make_unique<TOpen>();
        // A relative name is taken from the current folder.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir.path().string()));
        const CommandLine line = ParseArguments({QStringLiteral("quillon"), QString::fromStdString(name)});
        QDir::setCurrent(cwd);
        EXPECT_FALSE(line.exitCode);
        ASSERT_EQ(QDir::toNativeSeparators(line.file), Path(name));
        window->OpenFile(line.file);
        ExpectTableOf(name);
    }
}

TEST_F(WaysIn, CommandLineRefusalsNameTheFileAndChangeNothing) {
    const struct {
        std::string name;
        QString message;
    } cases[] = {
        {"missing.csv", QStringLiteral("ファイルを開けません。")},
        {"missing.txt", QStringLiteral("ファイルを開けません。")},
        {"folder", QStringLiteral("フォルダは開けません。")},
        {"folder.csv", QStringLiteral("フォルダは開けません。")},
        {"notes.dat", QStringLiteral("開けるのは計測データファイル (*.csv) と構成ファイル (*.txt) だけです。")},
        {"noextension", QStringLiteral("開けるのは計測データファイル (*.csv) と構成ファイル (*.txt) だけです。")},
    };
    window->OpenFile(Path("conf.txt"));
    const QStringList before = VisibleState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.errors.clear();
        window->OpenFile(ParseArguments({QStringLiteral("quillon"), Path(c.name)}).file);
        ASSERT_EQ(messages.errors.size(), 1);
        EXPECT_TRUE(messages.errors[0].startsWith(c.message)) << messages.errors[0].toStdString();
        EXPECT_TRUE(messages.errors[0].contains(Path(c.name))) << messages.errors[0].toStdString();
        EXPECT_EQ(VisibleState(), before);
    }
}

TEST_F(WaysIn, OneDroppedFileOpensAsTheCommandsWould) {
    for (const std::string name : {"data.csv", "DATA.CSV", "conf.txt"}) {
        SCOPED_TRACE(name);
        window = std::make_unique<TOpen>();
        window->show();
        EXPECT_TRUE(Drop({QUrl::fromLocalFile(Path(name))}));
        ExpectTableOf(name);
    }
}

TEST_F(WaysIn, OtherDropsAreRefusedAndChangeNothing) {
    window->OpenFile(Path("data.csv"));
    const QStringList before = VisibleState();
    const struct {
        QList<QUrl> urls;
        QString message;
    } cases[] = {
        {{QUrl::fromLocalFile(Path("data.csv")), QUrl::fromLocalFile(Path("conf.txt"))},
         QStringLiteral("ファイルは1つずつドロップしてください。")},
        {{QUrl::fromLocalFile(Path("folder"))}, QStringLiteral("フォルダは開けません。")},
        {{QUrl::fromLocalFile(Path("notes.dat"))}, QStringLiteral("開けるのは")},
        {{QUrl(QStringLiteral("https://example.org/data.csv"))}, QStringLiteral("このコンピューター上のファイルではない")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        messages.errors.clear();
        EXPECT_TRUE(Drop(c.urls));
        ASSERT_EQ(messages.errors.size(), 1);
        EXPECT_TRUE(messages.errors[0].startsWith(c.message)) << messages.errors[0].toStdString();
        EXPECT_EQ(VisibleState(), before);
    }
    // A drag without file names is not taken at all.
    QMimeData text;
    text.setText(QStringLiteral("P1,P2"));
    QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(WaysIn, FileInUtf8IsReadAndWarnedAboutOnce) {
    // UTF-8 names and units: "変位,荷重,ひずみ" and "mm,kN,μ"; the same with a byte order
    // mark and ASCII names; and a Shift-JIS file whose bytes are not UTF-8.
    const std::string utf8Names = "\xE5\xA4\x89\xE4\xBD\x8D,\xE8\x8D\xB7\xE9\x87\x8D,\xE3\x81\xB2\xE3\x81\x9A\xE3\x81\xBF";
    const std::string utf8Mu = "\xCE\xBC";
    WriteBytes(dir / "utf8.csv", "title\r\n" + utf8Names + "\r\nm1,m2,m3\r\nmm,kN," + utf8Mu + "\r\n");
    WriteBytes(dir / "bom.csv", "\xEF\xBB\xBFtitle\r\nP1,P2,P3\r\nm1,m2,m3\r\nmm,kN," + utf8Mu + "\r\n");
    WriteBytes(dir / "utf8.txt", "\xE6\xA7\x8B\xE6\x88\x90\r\nmemo\r\nT,1," + utf8Names + ",mm\r\n");
    WriteBytes(dir / "sjis.csv", "title\r\n\x95\xCF\x88\xCA,P2,P3\r\nm1,m2,m3\r\nmm,kN," + kMu + "\r\n");

    const struct {
        std::string name;
        int channels;
        bool warned;
    } cases[] = {{"utf8.csv", 3, true}, {"bom.csv", 3, true}, {"utf8.txt", 1, true}, {"sjis.csv", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.warnings.clear();
        window->OpenFile(Path(c.name));
        // Read as ever: the table is built, and the UTF-8 "μ" marks no strain channel.
        EXPECT_TRUE(messages.errors.isEmpty());
        EXPECT_EQ(window->ChannelCount(), c.channels);
        if (c.name.find(".csv") != std::string::npos) {
            EXPECT_EQ(LabelText("Label12"), c.warned ? QStringLiteral("0") : QStringLiteral("1"));
        }
        ASSERT_EQ(messages.warnings.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_TRUE(messages.warnings[0].contains(QStringLiteral("Shift-JIS")));
            EXPECT_TRUE(messages.warnings[0].contains(QStringLiteral("「μ」")));
            EXPECT_TRUE(messages.warnings[0].contains(Path(c.name)));
        }
    }
    // Through the dialogs the same.
    messages.warnings.clear();
    NewTable(dir / "utf8.csv");
    Load(dir / "utf8.txt");
    EXPECT_EQ(messages.warnings.size(), 2);
}

}  // namespace
}  // namespace quillon

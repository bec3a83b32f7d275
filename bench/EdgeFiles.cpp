// Before any figure: Quillon's readers and the plain ones of SameResult.h read the same
// files to the same result, and refuse the same edge files with the same kind of error.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "Comparisons.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "Document.h"
#include "FileBytes.h"
#include "SameResult.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace quillon::bench {
namespace {

// Gives both sides one spelling for each kind, since Compare only compares texts. Kinds that fall
// to the default share one text, so two different ones among them would pass as equal; a kind the
// edge files are meant to tell apart needs its own case.
const char* KindName(Refusal kind) {
    switch (kind) {
    case Refusal::CannotOpen: return "CannotOpen";
    case Refusal::CannotRead: return "CannotRead";
    case Refusal::NotRegularFile: return "NotRegularFile";
    case Refusal::NotEnoughLines: return "NotEnoughLines";
    case Refusal::LineTooLong: return "LineTooLong";
    case Refusal::TooManyChannels: return "TooManyChannels";
    case Refusal::InUse: return "InUse";
    case Refusal::BackupLeftOver: return "BackupLeftOver";
    default: return "another kind";
    }
}

// "ok" or the kind of FileError `read` throws.
std::string Outcome(const std::function<void()>& read) {
    try {
        read();
    } catch (const FileError& e) {
        return KindName(e.kind());
    }
    return "ok";
}

std::string Line(const std::string& text) { return text + "\r\n"; }

// Fields(3, "PT") gives "PT1,PT2,PT3", without a line end; Line adds the CR LF.
std::string Fields(int n, const std::string& prefix) {
    return testing::JoinFields(n, [&](int k) { return prefix + std::to_string(k); });
}

// The edge files, each as a name and what to put there; made in `folder`. A name ending in
// "/" is a folder; "fifo" a FIFO.
struct Edge {
    std::string name;
    std::string bytes;
};

// The file's kind follows from words found anywhere in its name, tested in this order, so a new
// edge must not contain one of them by chance. For "missing" nothing is created and the bytes are
// ignored, whereas "empty" matches no word and becomes a file of 0 bytes.
void Make(const fs::path& folder, const Edge& edge) {
    const fs::path file = folder / edge.name;
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever;
    // the case also shows that both readers come back.
    if (edge.name.find("fifo") != std::string::npos) {
        ::mkfifo(file.c_str(), 0600);
    } else if (edge.name.find("folder") != std::string::npos) {
        fs::create_directory(file);
    } else if (edge.name.find("missing") == std::string::npos) {
        testing::WriteBytes(file, edge.bytes);
    }
    // Tested apart from the chain above because the backup lies beside an ordinary file:
    // "leftover.csv" gets ".leftover.csv.quillon-backup".
    if (edge.name.find("leftover") != std::string::npos)
        testing::WriteBytes(folder / ("." + edge.name + ".quillon-backup"), "old");
}

// Runs both sides over every edge file; a held lock for the names with "locked".
std::string Compare(const fs::path& folder, const std::vector<Edge>& edges,
                    const std::function<std::string(const fs::path&)>& quillon,
                    const std::function<std::string(const fs::path&)>& plain) {
    // Differences are gathered over all edges instead of stopping at the first, one line each; the
    // text stays empty when both sides agree on everything.
    std::string differs;
    for (const Edge& edge : edges) {
        Make(folder, edge);
        const fs::path file = folder / edge.name;
        int holder = -1;
        if (edge.name.find("locked") != std::string::npos) {
            // A flock lock belongs to the open file description, not to the process, so this lock
            // also stands against a descriptor the readers open in this same process.
            holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ::flock(holder, LOCK_EX);
        }
        // Quillon runs first, then the plain reader, on the same file and under the same lock. The
        // holder is closed, which drops the lock, only after both have answered.
        const std::string q = quillon(file), p = plain(file);
        if (holder >= 0) ::close(holder);
        if (q != p) differs += "\n  " + edge.name + ": Quillon " + q + ", the plain reader " + p;
    }
    return differs;
}

std::vector<Edge> HeaderEdges() {
    const std::string line1 = Line("Orrery standard data");
    const std::string names = Line(Fields(3, "PT")), memos = Line(Fields(3, "m")), units = Line(Fields(3, "mm"));
    const std::string ok = line1 + names + memos + units;
    return {
        {"ok.csv", ok + Line("1,2,3")},
        {"missing.csv", ""},
        {"folder.csv", ""},
        {"fifo.csv", ""},
        {"leftover.csv", ok},
        {"locked.csv", ok},
        {std::string(240, 'L') + "-leftover.csv", ok},
        {"empty.csv", ""},
        {"three-lines.csv", line1 + names + memos},
        {"no-line-end.csv", line1 + names + memos + "a,b"},
        {"only-cr-last.csv", line1 + names + memos + "\r\r"},
        {"cut-by-1a.csv", line1 + names + "m1,\x1Am2\r\n" + units},
        {"1a-in-line-4.csv", line1 + names + memos + "mm,\x1A" + "kN\r\n"},
        {"crs-inside.csv", line1 + "P\rT1,PT\r\r2\r\n" + memos + units},
        {"lf-only.csv", "x\n" + Fields(3, "PT") + "\n" + Fields(3, "m") + "\n" + Fields(3, "u") + "\n"},
        {"nul-in-names.csv", line1 + Line(std::string("PT1,P\0T2,PT3", 12)) + memos + units},
        {"nul-first.csv", line1 + Line(std::string("\0PT1,PT2", 8)) + memos + units},
        {"fewer-memos.csv", line1 + names + Line("m1") + Line("mm,kN,V,extra")},
        {"121-channels.csv", line1 + Line(Fields(121, "PT")) + memos + units},
        {"121-channels-short.csv", line1 + Line(Fields(121, "PT")) + memos},
        {"120-channels.csv", line1 + Line(Fields(120, "PT")) + memos + units},
        {"line-at-cap.csv", Line(std::string(kMaxDataLineBytes - 1, 'x')) + names + memos + units},
        {"line-over-cap.csv", Line(std::string(kMaxDataLineBytes, 'x')) + names + memos + units},
        {"line-over-cap-crs.csv", std::string(kMaxDataLineBytes - 2, 'x') + "\r\r\r\n" + names + memos + units},
        {"long-line-4.csv", line1 + names + memos + Line(std::string(40000, 'u'))},
        {"utf8.csv", line1 + Line("\xE3\x81\x82,PT2,PT3") + memos + units},
        {"bom.csv", "\xEF\xBB\xBF" + line1 + names + memos + units},
        {"shift-jis.csv", line1 + Line("\x82\xA0,PT2,PT3") + memos + Line(testing::kMu + ",mm,V")},
        {"both.csv", line1 + Line("\xE3\x81\x81,PT2,PT3") + memos + units},
    };
}

std::vector<Edge> ConfigEdges() {
    const std::string title = Line(testing::kTitle), memo = Line("memo");
    std::string many = title + memo, most = title + memo;
    // Numbers the rows from 1 to kMaxConfigChannels, the largest table allowed. The single line
    // added below takes it one over; its literal 5001 goes with a cap of 5,000 and has to follow
    // if the cap changes.
    for (int k = 1; k <= kMaxConfigChannels; ++k) most += Line("T," + std::to_string(k) + ",PT,mm");
    many = most + Line("C,5001,PT,mm");
    const std::string ok = title + memo + Line("T,1,PT1,mm") + Line("C,2,PT2," + testing::kMu);
    // In "cut-by-1a" the literal is split after \x1A because the next character, c, is a
    // hexadecimal digit and would be read as part of the escape.
    return {
        {"ok.txt", ok},
        {"missing.txt", ""},
        {"folder.txt", ""},
        {"fifo.txt", ""},
        {"leftover.txt", ok},
        {"locked.txt", ok},
        {std::string(240, 'L') + "-leftover.txt", ok},
        {"empty.txt", ""},
        {"one-line.txt", title},
        {"title-only-cr.txt", title + "\r"},
        {"no-channels.txt", title + memo},
        {"untitled.txt", Line("x") + memo + Line("T,1,a,b")},
        {"memo-comma.txt", title + Line("left,right") + Line("T,1,a,b")},
        {"memo-nul.txt", title + Line(std::string("\0m", 2)) + Line("T,1,a,b")},
        {"short-lines.txt", title + memo + Line("T") + Line("") + Line("C,2") + Line("Tx,3,a") + Line("t,4,a,b")},
        {"extra-fields.txt", title + memo + Line("T,1,a,b,c,d")},
        {"crs-inside.txt", title + memo + Line("T,1,a\rb,u\r\r")},
        {"cut-by-1a.txt", title + memo + Line("T,1,a,b") + "C,2,\x1A" + "c,d\r\n" + Line("T,3,e,f")},
        {"lf-only.txt", testing::kTitle + "\nmemo\nT,1,a,b\nC,2,c,d"},
        {"5000-channels.txt", most},
        {"5001-channels.txt", many},
        {"line-at-cap.txt", title + memo + Line("T,1," + std::string(kMaxConfigLineBytes - 8, 'n') + ",u")},
        {"line-over-cap.txt", title + memo + Line("T,1," + std::string(kMaxConfigLineBytes - 7, 'n') + ",u")},
        {"utf8.txt", title + Line("\xE3\x83\xA1\xE3\x83\xA2") + Line("T,1,a,b")},
        {"bom.txt", "\xEF\xBB\xBF" + ok},
    };
}

// Flattens a header to one text, such as "3|PT1|PT2|PT3|m1|m2|m3|mm1|mm2|mm3" for lists of three
// entries. The overload for PlainHeader must keep the same order, flags and separators, or every
// readable file would be reported as different.
std::string HeaderOf(const DataHeader& h) {
    std::string text = std::to_string(h.channelCount) + (h.plainlyUtf8 ? " utf8" : "");
    for (const auto* list : {&h.names, &h.memos, &h.units})
        for (const std::string& s : *list) text += "|" + s;
    return text;
}

std::string HeaderOf(const PlainHeader& h) {
    std::string text = std::to_string(h.channels) + (h.utf8 ? " utf8" : "");
    for (const auto* list : {&h.names, &h.memos, &h.units})
        for (const std::string& s : *list) text += "|" + s;
    return text;
}

std::string CheckHeaders() {
    testing::TempDir folder("quillon-bench-edges");
    // Shared by all the edge files, so anything one file leaves behind in them, a refused one
    // included, would show as a difference on a later file.
    PlainFile reader;
    std::string room;
    return Compare(
        folder.path(), HeaderEdges(),
        [](const fs::path& file) {
            std::string result;
            const std::string outcome = Outcome([&] { result = HeaderOf(ReadDataHeader(file)); });
            // A header's text begins with its channel count, a digit, so it can't be mistaken for
            // the name of a kind.
            return outcome == "ok" ? result : outcome;
        },
        [&](const fs::path& file) {
            PlainHeader header;
            Refusal refusal;
            // The refusal is read only after the reader has returned false.
            if (!ReadHeaderPlainly(file.c_str(), reader, room, header, refusal)) return std::string(KindName(refusal));
            return HeaderOf(header);
        });
}

std::string CheckConfigs() {
    testing::TempDir folder("quillon-bench-edges");
    PlainFile reader;
    std::string room;
    // Each side loads into the table of its last load, as the document and the benchmark do.
    Document document;
    PlainTable table, spare;
    return Compare(
        folder.path(), ConfigEdges(),
        [&](const fs::path& file) {
            std::string result;
            const std::string outcome = Outcome([&] {
                document.LoadConfigFile(file);
                result = std::to_string(document.ChannelCount()) + (document.LastReadLooksUtf8() ? " utf8" : "") +
                         (document.LastReadLacksTitle() ? " untitled" : "") + "|" + document.Memo();
                // Document rows count from 1 and the plain table's from 0. The columns are listed
                // as number, name, unit and mark, the order in which a plain row holds its cells.
                for (int row = 1; row <= document.ChannelCount(); ++row)
                    for (int column : {Document::kNumber, Document::kName, Document::kUnit, Document::kSign})
                        result += "|" + document.Cell(column, row);
            });
            return outcome == "ok" ? result : outcome;
        },
        [&](const fs::path& file) {
            Refusal refusal;
            if (!LoadConfigPlainly(file.c_str(), reader, room, spare, refusal)) return std::string(KindName(refusal));
            // Swapped only after a successful load: a refused one touches just the spare, and the
            // table keeps the rows of the last good load. The result is then read from the table.
            std::swap(table, spare);
            std::string result = std::to_string(table.count) + (table.utf8 ? " utf8" : "") +
                                 (table.titled ? "" : " untitled") + "|" + table.memo;
            for (int row = 0; row < table.count; ++row)
                for (const std::string& cell : table.rows[static_cast<std::size_t>(row)]) result += "|" + cell;
            return result;
        });
}

// Initialising this constant only registers the checks; the edge files are made and read when the
// program runs them. The lambdas capture nothing, as AddStartCheck takes a plain function pointer.
const int kChecks = [] {
    AddStartCheck([] {
        const std::string differs = CheckHeaders();
        // The heading is added only when something differs, because an empty text is what tells
        // the program that the pair agrees.
        return differs.empty() ? differs : "data-file headers:" + differs;
    });
    AddStartCheck([] {
        const std::string differs = CheckConfigs();
        return differs.empty() ? differs : "configuration loads:" + differs;
    });
    return 0;
}();

}  // namespace
}  // namespace quillon::bench

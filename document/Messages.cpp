/*
 * Turns errors, check results, mark carries and save questions into finished Japanese sentences in
 * UTF-8; it keeps no state and displays nothing itself. Callers pass facts, and the functions put
 * them into fixed patterns through one placeholder filler. Caught errors enter as an exception
 * pointer, are sorted by type, and have their system code worded in Japanese where a wording
 * exists. Two conversions guard what goes into the text: paths are made presentable by ShownPath,
 * and channel names and units, held as Shift-JIS bytes, go through Quoted. Longer texts are built
 * from shorter ones, so a change to a short sentence also shows in the boxes and questions that
 * contain it.
 */
#include "Messages.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include "ConfigFile.h"
#include "DataFile.h"
#include "FileError.h"
#include "Preview.h"
#include "ShiftJisText.h"
#include "SystemMessage.h"
#include "TextReader.h"
#include "Unicode.h"

namespace quillon {
namespace {

// Fills "%1", "%2", ... of `pattern` with `args`.
std::string Fill(std::string_view pattern, std::initializer_list<std::string> args) {
    // The pattern is walked once and inserted arguments are not scanned again, so a file name that
    // contains "%1" appears as it is. This also lets callers pass the result of one Fill as an
    // argument of another, as UnitChanged in FitDifferenceText does.
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only one digit from 1 to 9 counts, so "%10" would be argument 1 followed by "0". A "%"
        // before anything else is copied as it stands.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A number beyond the arguments leaves the placeholder visible in the text instead of
            // reading past the list. The same argument may be used more than once, as the line for
            // a moved channel does.
            if (n < args.size()) {
                out += *(args.begin() + n);
                // Steps over the "%"; the loop's own increment then steps over the digit.
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// The width is a minimum, padded with zeros: Hex(0x0A, 2) gives "0A", and Hex(0x1F600, 4) gives
// all five digits, "1F600".
std::string Hex(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, value);
    return text;
}

std::string Reason(std::error_code code) {
    // No code gives an empty string, which Describe takes as the sign to leave out the line for
    // the reason.
    if (!code) return {};
    // The errno condition the code stands for: the system's codes are errno values on POSIX
    // systems but Win32 error codes on Windows (ERROR_ACCESS_DENIED is 5, which as errno is
    // EIO), and the standard library maps either kind to its condition.
    const std::error_condition condition = code.default_error_condition();
    // A code without an errno counterpart keeps its own category and skips the switch. It ends up
    // at the system's wording below, as does an errno value that has no case here.
    if (condition.category() == std::generic_category()) {
        switch (condition.value()) {
        case ENOENT: return "ファイルまたはフォルダが見つかりません。";
        case EACCES:
        case EPERM: return "アクセスが拒否されました。";
        case ENOSPC: return "ディスクの空き容量が足りません。";
        case EROFS: return "読み取り専用の場所です。";
        case EISDIR: return "フォルダです。";
        case ENOTDIR: return "途中のフォルダが見つかりません。";
        case ENAMETOOLONG: return "パスが長すぎます。";
        case EIO: return "入出力エラーが発生しました。";
        case ELOOP: return "シンボリックリンクが循環しているか、多すぎます。";
        case EAGAIN: return "処理中にファイルが別のファイルに置き換えられました。";
        case EBUSY: return "ファイルが使用中です。";
        default: break;
        }
    }
    // The system's own words, in the user's language; a code the system has no words for
    // by its number.
    std::string message = SystemMessage(code);
    if (message.empty()) message = Fill("エラー コード %1", {std::to_string(code.value())});
    return message;
}

// Builds a message of up to four parts: the sentence for the kind, the path, the system's reason
// if there is a code, and where the old contents are if a backup is named. The role only picks
// between wordings, such as loading or saving. The switch has no default, so a kind without a case
// would give a message whose first line is empty. number() means something different from kind to
// kind.
std::string Describe(const FileError& e, FileRole role) {
    std::string what;
    switch (e.kind()) {
    case FileError::Kind::CannotOpen: what = "ファイルを開けません。"; break;
    case FileError::Kind::CannotRead: what = "ファイルを読み込めません。"; break;
    case FileError::Kind::NotRegularFile:
        what = role == FileRole::SavedFile ? "通常のファイルではないため、保存できません。"
                                           : "通常のファイルではないため、読み込めません。";
        break;
    case FileError::Kind::NotEnoughLines:
        what = role == FileRole::DataFile ? "計測データファイルのヘッダー（4行）がそろっていません。"
               : role == FileRole::ConfigFile ? "構成ファイルの行が足りません（2行以上必要です）。"
                                              : "ファイルの行が足りません。";
        break;
    case FileError::Kind::LineTooLong:
        // The cap counts the CR a save writes; the text of a line is one byte less.
        what = Fill("改行を除いて %1 バイトを超える長さの行があるため、読み込めません。",
                    {std::to_string(e.number() > 0 ? e.number() - 1 : 0)});
        break;
    // A configuration file has its own limit, kMaxConfigChannels, while other roles are told
    // kMaxChannels.
    case FileError::Kind::TooManyChannels:
        if (role == FileRole::ConfigFile) {
            what = Fill("チャンネル行が多すぎます。このプログラムで扱える構成ファイルは %1 チャンネルまでです。",
                        {std::to_string(kMaxConfigChannels)});
        } else {
            // The sentence is joined from pieces and has no full stop here, because the last piece
            // starts with one. The file's own count stands between them in brackets and is left
            // out when the error carries none.
            what = "チャンネル数が多すぎます";
            if (e.number() > 0) what += Fill("（このファイルは %1 チャンネルです）", {std::to_string(e.number())});
            what += Fill("。このプログラムで扱えるのは %1 チャンネルまでです。", {std::to_string(kMaxChannels)});
        }
        break;
    case FileError::Kind::CannotWrite: what = "ファイルを保存できません。"; break;
    case FileError::Kind::NotWritable: what = "書き込みが許可されていないファイルのため、保存できません。"; break;
    case FileError::Kind::UnsafeLink:
        what = "共有フォルダにある他のユーザーのシンボリックリンクはたどらないため、保存できません。";
        break;
    case FileError::Kind::RestoreFailed:
        what = "ファイルを保存できず、元の内容にも戻せませんでした。ファイルが壊れている可能性があります。";
        break;
    case FileError::Kind::InUse:
        what =
            role == FileRole::SavedFile
                ? "ファイルが他のプログラムで使用中のため、保存できません。しばらくしてからもう一度保存してください。"
                : "ファイルが他のプログラムで保存中のため、読み込めません。しばらくしてからもう一度開いてください。";
        break;
    case FileError::Kind::BackupLeftOver:
        what = role == FileRole::SavedFile
                   ? "前回の保存が途中で終わったため、元の内容の控えが残っています。"
                     "控えの内容を確かめて、必要なら元に戻し、控えを削除してからもう一度保存してください。"
                   : "このファイルの保存が途中で終わったため、ファイルが壊れている可能性があります。元の内容の控えが"
                     "残っています。控えの内容を確かめて、必要なら元に戻し、控えを削除してから開いてください。";
        break;
    case FileError::Kind::UnsafeSharedFile:
        what = "共有フォルダにある、別の名前（ハードリンク）を持つファイルや他のユーザーのファイルには保存しません。";
        break;
    case FileError::Kind::UnrepresentableName:
        what =
            "ファイル名に文字として読めないバイトが含まれているため、このファイルは扱えません。"
            "別のファイルと取り違えないよう、ファイル名を変えてからお使いください。";
        break;
    // The sentence ends by pointing to "the next file", which is the path line added after the
    // switch. For this kind the error's path therefore has to be the other user's file for the
    // message to make sense.
    case FileError::Kind::ForeignBackup:
        what =
            "このファイルの控えの名前で、他のユーザーのファイルが置かれています。このプログラムの控えではないため、"
            "その内容は使いません。このファイルをその場で書き換える保存には控えが必要なため、保存できません。"
            "次のファイルを確かめてください。";
        break;
    // number() counts the other names here, without the one that was restored. In
    // OtherNamesInSharedFolder below it is the total of all names, so the two must not be swapped.
    case FileError::Kind::OtherNamesHalfWritten:
        what = Fill(
            "ファイルを保存できませんでした。このファイル名には元の内容を戻しましたが、同じファイルの別の名前"
            "（ハードリンク %1 個）には書きかけの内容が残っています。",
            {std::to_string(e.number())});
        break;
    case FileError::Kind::ChangedSinceRead:
        what = "ファイルは読み込んだ後に、他のユーザーまたはプログラムによって変更されています。";
        break;
    case FileError::Kind::OtherNamesInSharedFolder:
        what = Fill(
            "このファイルには別の名前（ハードリンク、全部で %1 個の名前）があり、他のユーザーも書き込めるフォルダに"
            "あります。別の名前は他のユーザーが作った、別の場所にあるファイルのものかもしれません。"
            "確かめないまま書き換えることはしません。",
            {std::to_string(e.number())});
        break;
    // The path line that follows is announced as a folder, so this kind needs the folder as its
    // path and not the file that was being saved.
    case FileError::Kind::FolderTakesNoNewFile:
        what =
            "ファイルは書き込めますが、次のフォルダに新しいファイルを作れないため、保存できません。"
            "安全に保存するには、保存中の一時ファイルや元の内容の控えをファイルと同じフォルダに置く必要があります。";
        break;
    }
    // This order matters to the sentences above, several of which refer to the path as what comes
    // next.
    std::string message = what + "\n" + ShownPath(e.path());
    const std::string reason = Reason(e.code());
    if (!reason.empty()) message += "\n" + reason;
    if (!e.backup().empty()) message += "\n元の内容は次のファイルに残っています。\n" + ShownPath(e.backup());
    return message;
}

std::string MemoMessage(const MemoError& e) {
    // Starts with a line break so that it can be appended directly to each sentence below.
    const std::string fix = "\nメモを直してから保存してください。";
    switch (e.reason) {
    case MemoError::Reason::ControlCharacter: {
        // An empty character is read as 0 and so gets the last name in the list, NUL.
        const char16_t c = e.character.empty() ? 0 : e.character[0];
        const char* name = c == 0x0A ? "改行 (LF)" : c == 0x0D ? "復帰 (CR)" : c == 0x1A ? "Ctrl-Z (1A)" : "NUL";
        return Fill("メモに書き込めない文字 %1 が含まれています。", {name}) + fix;
    }
    case MemoError::Reason::NotShiftJis: {
        const std::u16string& c = e.character;
        const bool pair = c.size() == 2;
        // Two units are taken to be a surrogate pair without a check, so the error must carry
        // exactly one character. For D83D DE00: 0x3D shifted left by 10 is 0xF400, 0xDE00 - 0xDC00
        // is 0x200, and with 0x10000 the sum is U+1F600. An empty character gives 0.
        const unsigned code = c.empty() ? 0u : pair ? 0x10000u + ((c[0] - 0xD800u) << 10) + (c[1] - 0xDC00u) : c[0];
        const std::string hex = Hex(code, 4);
        // A lone surrogate or an invisible character is named by its code alone.
        const bool lone = !pair && !c.empty() && c[0] >= 0xD800 && c[0] <= 0xDFFF;
        // An unpaired surrogate has no UTF-8 form, and U+FEFF would leave the quotes looking
        // empty. With no character at all there is nothing to quote, and the message names U+0000.
        const bool visible = !c.empty() && !lone && code != 0xFEFF;
        return (visible ? Fill("メモの文字「%1」(U+%2)", {Utf16ToUtf8(c), hex}) : Fill("メモの文字 U+%1", {hex})) +
               " はShift-JISで書き込めません。" + fix;
    }
    // The maximum shown is one below kMaxConfigLineBytes, for the same reason as in Describe: the
    // cap includes the CR.
    case MemoError::Reason::TooLong:
        return Fill("メモが長すぎます（Shift-JISで %1 バイト、最大 %2 バイト）。",
                    {std::to_string(e.bytes), std::to_string(kMaxConfigLineBytes - 1)}) +
               fix;
    case MemoError::Reason::Comma:
        return "メモにカンマ「,」が含まれています。\n"
               "構成ファイルではカンマでメモが終わるため、カンマから後ろは読み込まれません。\n"
               "カンマの代わりに読点「、」などをお使いください。" +
               fix;
    }
    // Reached only by a reason that has no case above; the caller then gets an empty message.
    return {};
}

}  // namespace

std::string ShownPath(const std::string& path) {
    // "-" is how quillon-cli names its standard input (a file of that name is "./-").
    if (path == "-") return "標準入力 (-)";
    // A name may hold any byte but "/", shown as names and units of channels are.
    return Visible(std::filesystem::u8path(path).make_preferred().u8string());
}

// Rethrows the stored exception so that the catch clauses can sort it by type. Their order
// matters: std::bad_alloc and std::system_error derive from std::exception, so the general handler
// has to stay behind them. `error` must hold an exception, since rethrowing a null pointer is
// undefined. The role is used for FileError alone.
std::string MessageFor(std::exception_ptr error, FileRole role) {
    try {
        std::rethrow_exception(error);
    } catch (const FileError& e) {
        return Describe(e, role);
    } catch (const LineBreakingText& e) {
        // The place is worded first and then inserted as a whole. Row 3 with byte 0x0A in its name
        // gives "チャンネル 3 の計測点名", followed by the sentence with "(0A)".
        const std::string where =
            Fill("チャンネル %1 の%2",
                 {std::to_string(e.row), e.field == LineBreakingText::Field::Name ? "計測点名" : "単位"});
        return Fill("%1に行を区切る文字 (%2) が含まれているため、保存できません。", {where, Hex(e.byte, 2)});
    } catch (const ShiftJisUnavailable&) {
        return "このシステムには Shift-JIS（CP932）の変換がないため、ファイルの文字を扱えません。";
    } catch (const MemoError& e) {
        return MemoMessage(e);
    } catch (const LineTooLongToSave& e) {
        return Fill(
            "チャンネル %1の行が長すぎるため（%2 バイト、最大 %3 バイト）、保存できません。"
            "保存しても読み込めないファイルになります。",
            {std::to_string(e.row), std::to_string(e.bytes), std::to_string(kMaxConfigLineBytes - 1)});
    } catch (const std::bad_alloc&) {
        return "メモリが足りません。";
    } catch (const std::system_error& e) {
        // what() holds the library's own wording of the code, which on Windows is in the
        // ANSI code page: the code is worded here instead.
        return "エラーが発生しました。\n" + Reason(e.code());
    } catch (const std::exception& e) {
        // The fallback for exceptions with no wording of their own: what() is appended as the
        // library wrote it, so this part may not be Japanese.
        return std::string("エラーが発生しました。\n") + e.what();
    } catch (...) {
        return "エラーが発生しました。";
    }
}

std::string Utf8Warning(const std::string& path) {
    return Fill(
        "このファイルはShift-JISではなく、UTF-8で書かれているようです。\n"
        "日本語の文字が正しく表示されず、ひずみの単位「μ」も認識できません。\n"
        "Shift-JISで保存し直したファイルをお使いください。\n%1",
        {ShownPath(path)});
}

std::string NotConfigFileWarning(const std::string& path) {
    return Fill(
        "このファイルは構成ファイルではないようです（1行目が「構成ファイル」ではありません）。\n"
        "読み込んだ内容が正しいか確かめてください。\n%1",
        {ShownPath(path)});
}

std::string UnsavedChangesQuestion() { return "変更が保存されていません。\n保存しますか？"; }

std::string FolderRefusal(const std::string& path) { return Fill("フォルダは開けません。\n%1", {ShownPath(path)}); }

std::string WrongKindRefusal(const std::string& path) {
    return Fill("開けるのは計測データファイル (*.csv) と構成ファイル (*.txt) だけです。\n%1", {ShownPath(path)});
}

std::string OneFileAtATimeRefusal() { return "ファイルは1つずつドロップしてください。"; }

std::string NotLocalFileRefusal(const std::string& address) {
    // The address is shown exactly as given. It does not name a local file, so ShownPath, which
    // rewrites separators on Windows, is not applied.
    return Fill("このコンピューター上のファイルではないため、開けません。\n%1", {address});
}

std::string ReplaceQuestion(const std::string& path) {
    return Fill("%1 は既に存在します。\n置き換えますか？", {ShownPath(path)});
}

std::string MarkText(bool convert) { return convert ? "●" : "○"; }

namespace {

// Names and units in a Fit or a MarkCarry are Shift-JIS bytes, so they have to pass through here
// before they join a UTF-8 message. The conversion comes first because Visible is given UTF-8
// here, as it is in ShownPath. The brackets also make an empty name noticeable, as 「」.
std::string Quoted(const std::string& bytes) { return "「" + Visible(ShiftJisToUtf8(bytes)) + "」"; }

}  // namespace

// The two counts differ in kind: a fit reports the number of data channels, a misfit the number of
// differences, which need not equal the number of channels concerned.
std::string FitSummaryLine(const std::string& shown, const Fit& fit) {
    return fit.Fits() ? Fill("%1: 適合します（%2 チャンネル）", {shown, std::to_string(fit.data.size())})
                      : Fill("%1: 適合しません（違い %2 件）", {shown, std::to_string(fit.differences.size())});
}

std::string FitDifferenceText(const Fit& fit, const FitDifference& d) {
    // Channel numbers count from 1, and 0 means that the difference has no channel on that side.
    const std::string ci = std::to_string(d.configNumber), dj = std::to_string(d.dataNumber);
    // Number 3 is element 2. `c` points into `fit` and `x` below is a copy; either is unset when
    // its number is 0. The cases use them without a check, so a difference must carry the numbers
    // its kind needs: both for SignElsewhere, Renamed, UnitChanged and Moved, the configuration's
    // for Missing, the data's for Extra.
    const ChannelName* c = d.configNumber ? &fit.config[static_cast<std::size_t>(d.configNumber - 1)] : nullptr;
    const std::optional<ChannelName> x =
        d.dataNumber ? std::optional(fit.data[static_cast<std::size_t>(d.dataNumber - 1)]) : std::nullopt;
    switch (d.kind) {
    // Two sentences are joined: what the configuration's mark lands on when channels are matched
    // by number, and then where the named point really is and which mark it gets there.
    case FitDifference::Kind::SignElsewhere: {
        const std::string there = Fill("計測点 %1 はデータの CH %2 にあり、%3 が付きます（符号の取り違え）",
                                       {Quoted(c->name), dj, MarkText(x->convert)});
        // The configuration may have more channels than the data. With 10 data channels, number 11
        // has no counterpart, so this returns before the lookup below would read past the end.
        // Number 3 goes on and names the sensor in data element 2.
        if (d.configNumber > static_cast<int>(fit.data.size()))
            return Fill("CH %1 の %2 はデータのどのチャンネルにも付きません。", {ci, MarkText(c->convert)}) + there;
        const ChannelName& other = fit.data[static_cast<std::size_t>(d.configNumber - 1)];
        return Fill("CH %1 の %2 は別のセンサー %3 に付きます。", {ci, MarkText(c->convert), Quoted(other.name)}) + there;
    }
    case FitDifference::Kind::Count:
        return Fill("チャンネル数が違います: 構成 %1、データ %2",
                    {std::to_string(fit.config.size()), std::to_string(fit.data.size())});
    case FitDifference::Kind::Renamed:
        return Fill("CH %1: 計測点名が違います: %2 → %3（名前の変更）", {ci, Quoted(c->name), Quoted(x->name)});
    // The data's channel number is added only when it differs: configuration 2 and data 5 give "CH
    // 2（データの CH 5）", while equal numbers give just "CH 2".
    case FitDifference::Kind::UnitChanged:
        return Fill("CH %1%2 %3: 単位が違います: %4 → %5",
                    {ci, d.dataNumber != d.configNumber ? Fill("（データの CH %1）", {dj}) : "", Quoted(c->name),
                     Quoted(c->unit), Quoted(x->unit)});
    case FitDifference::Kind::Moved:
        return Fill("CH %1: 計測点 %2 はデータの CH %3 にあります（移動）", {ci, Quoted(c->name), dj});
    case FitDifference::Kind::Missing:
        return Fill("CH %1: 計測点 %2 はデータにありません（欠落）", {ci, Quoted(c->name)});
    case FitDifference::Kind::Extra:
        return Fill("データの CH %1: 計測点 %2 は構成にありません（追加）", {dj, Quoted(x->name)});
    }
    return {};
}

std::string CarriedMarkText(const MarkCarry& carry, const CarriedMark& c) {
    const std::string ci = std::to_string(c.newNumber), oi = std::to_string(c.oldNumber);
    // States which rule chose the mark when none was carried over; used for new and duplicated
    // points. With `strain` set it adds that strain gauge channels get ●.
    const std::string own = carry.strain ? "新規作成の規則（ひずみゲージチャンネルは●）で " : "新規作成の規則で ";
    std::string text;
    // The sentences end without a full stop, because the note on a changed unit after the switch
    // begins with one.
    switch (c.kind) {
    case CarriedMark::Kind::Kept:
        text = Fill("CH %1 %2: %3 を引き継ぎました", {ci, Quoted(c.name), MarkText(c.convert)});
        break;
    // The old number appears twice. Old channel 5 that is now channel 2 reads "CH 2 …: 旧 CH 5 の …
    // （移動 5 → 2）".
    case CarriedMark::Kind::Moved:
        text = Fill("CH %1 %2: 旧 CH %3 の %4 を引き継ぎました（移動 %3 → %1）",
                    {ci, Quoted(c.name), oi, MarkText(c.convert)});
        break;
    case CarriedMark::Kind::New:
        text = Fill("CH %1 %2: 旧構成にない計測点です。%3%4 にしました（新規）",
                    {ci, Quoted(c.name), own, MarkText(c.convert)});
        break;
    case CarriedMark::Kind::Duplicated:
        text = Fill("CH %1 %2: 同じ計測点名が旧構成に %3 個、データに %4 個あるため引き継がず、%5%6 にしました（重複）",
                    {ci, Quoted(c.name), std::to_string(c.oldCount), std::to_string(c.newCount), own,
                     MarkText(c.convert)});
        break;
    // A point that is gone has no place in the new table, so the line starts with the old number,
    // and the mark shown is the one being lost.
    case CarriedMark::Kind::Gone:
        text = Fill("旧 CH %1 %2: データにありません。%3 は引き継がれません（削除）",
                    {oi, Quoted(c.name), MarkText(c.convert)});
        break;
    }
    // Independent of the kind: even a mark carried at the same number gets this note, since a new
    // unit may call for a different mark.
    if (c.UnitChanged())
        text += Fill("。単位が %1 → %2 に変わりました。符号を確かめてください", {Quoted(c.oldUnit), Quoted(c.newUnit)});
    return text;
}

std::string CarrySummaryLine(const MarkCarry& carry) {
    using Kind = CarriedMark::Kind;
    // The five kinds are counted separately, while the last figure cuts across them: a channel
    // counted as kept can also need a look. It must not be added to the others.
    return Fill("同じ番号 %1、移動 %2、新規 %3、重複 %4、削除 %5（確認が必要なチャンネル %6）",
                {std::to_string(carry.Count(Kind::Kept)), std::to_string(carry.Count(Kind::Moved)),
                 std::to_string(carry.Count(Kind::New)), std::to_string(carry.Count(Kind::Duplicated)),
                 std::to_string(carry.Count(Kind::Gone)), std::to_string(carry.NeedingLook())});
}

std::string LookRowsExplanation() {
    return "確認が必要なチャンネルは、表の番号と計測点名の欄を黄色で示しています（次の新規作成・編集・データに合わせるまで）。"
           "番号の欄にマウスを置くと理由が出ます。";
}

std::string CarryNeedsTableRefusal() {
    return "表にチャンネルがありません。\n引き継ぐ符号の表を「編集」で読み込むか「新規作成」で作ってから、データに合わせてください。";
}

std::string CheckWindowTitle() { return "データと照合"; }
std::string PreviewWindowTitle() { return "符号の確認"; }

std::string TableShownLine(const std::string& shownSource, int channels) {
    // An empty source stands for a table without a file and gets its own words instead of an empty
    // path.
    return Fill("画面の表（%1 チャンネル）: %2", {std::to_string(channels), shownSource.empty() ? "ファイルなし" : ShownPath(shownSource)});
}

std::string CheckRowsExplanation() {
    return "違いのあるチャンネルは、表の番号と計測点名の欄を黄色で示しています（次の新規作成・編集まで）。表は変わりません。";
}

std::string PreviewByNumberNote() {
    // Refers to the differences "above", so it has to be shown below the list of them.
    return "表はこのデータファイルに合いません（上の違いを参照）。チャンネルを番号で対応させて示します。"
           "計測点名と単位はデータファイルのものです。";
}

std::string PreviewNotFitRefusal() {
    return "構成がデータファイルに合わないため、値を表示しません。"
           "チャンネルを番号で対応させて表示するには --by-number を指定してください。";
}

std::string PreviewByNumberCliNote() {
    return "チャンネルを番号で対応させて表示します（--by-number）。計測点名と単位はデータファイルのものです。";
}

std::string CarryBoxText(const std::string& shown, const MarkCarry& carry) {
    // The box lists what moved or needs a look, not the channels that stayed where they
    // were, and at most a screenful of lines.
    constexpr int kMostLines = 20;
    // The box opens with the source and the counts over all channels, so the totals stay complete
    // even when the list below is cut off.
    std::string text = Fill("旧構成の符号を計測点名で引き継ぎました。\n%1\n%2", {ShownPath(shown), CarrySummaryLine(carry)});
    int lines = 0, more = 0;
    for (const CarriedMark& c : carry.channels) {
        // A channel that kept its number is still listed if it needs a look.
        if (c.kind == CarriedMark::Kind::Kept && !c.NeedsLook()) continue;
        if (lines < kMostLines) {
            // The first entry is set off from the summary by a blank line; later ones follow on
            // the next line.
            text += (lines ? "\n" : "\n\n") + CarriedMarkText(carry, c);
            ++lines;
        } else {
            // Entries beyond the limit are only counted: with 23 to list, 20 are written and the
            // box ends with "ほか 3 件".
            ++more;
        }
    }
    if (more) text += Fill("\nほか %1 件", {std::to_string(more)});
    // The explanation of the yellow cells is added only when some channel needs a look.
    if (carry.NeedingLook()) text += "\n\n" + LookRowsExplanation();
    return text;
}

// Starts with the path and a colon like FitSummaryLine, so that failed files line up with checked
// ones in a list.
std::string CheckErrorLine(const std::string& shown) { return shown + ": エラー"; }

std::string CheckTotalLine(int files, int fitting, int differing, int signsElsewhere, int errors) {
    // The sign mix-ups are part of the differing files, not a group of their own. For 6 files, 3
    // fitting, 2 differing (1 of them with signs elsewhere) and 1 error add up to 6. The sum is
    // not checked here.
    return Fill("合計 %1 ファイル: 適合 %2、違いあり %3（うち符号の取り違えあり %4）、エラー %5",
                {std::to_string(files), std::to_string(fitting), std::to_string(differing),
                 std::to_string(signsElsewhere), std::to_string(errors)});
}

std::vector<std::string> PreviewColumnTitles() {
    // Whoever fills the rows has to supply the cells in this order: the four that identify the
    // channel, three raw values, the same three after conversion, and the count column last.
    return {"CH",   "符号",           "計測点",       "単位",         "先頭値",  "最小",
            "最大", "変換後の先頭値", "変換後の最小", "変換後の最大", "数値以外"};
}

std::string PreviewRowsLine(long rows, bool byteLimitReached) {
    // The limit is written into the sentence as 16 MiB, so a change to the reader's byte limit has
    // to be repeated here.
    return Fill("データ行 %1 行を読みました%2。",
                {std::to_string(rows), byteLimitReached ? "（16 MiB に達したため、そこで読むのをやめました）" : ""});
}

std::vector<std::string> TableColumnTitles(bool withMemo) {
    // The memo column comes last, so the first four keep their positions with or without it.
    std::vector<std::string> titles = {"CH", "符号", "計測点", "単位"};
    if (withMemo) titles.push_back(MemoTitle());
    return titles;
}

std::string MemoTitle() { return "メモ"; }

std::string CountsLine(int channels, int converted) {
    return Fill("%1 チャンネル、変換 %2", {std::to_string(channels), std::to_string(converted)});
}

std::string SavedLine(const std::string& shown, int channels, int converted) {
    return Fill("保存しました: %1（%2）", {shown, CountsLine(channels, converted)});
}

std::string NoChangeLine(const std::string& shown) { return "変更はありません: " + shown; }

std::string OutputExistsRefusal(const std::string& shown) {
    return Fill("%1 は既に存在します。\n置き換えるには --force を指定してください。", {shown});
}

std::string HelpHint(const std::string& program) { return Fill("詳しくは「%1 --help」を参照してください。", {program}); }
std::string NoSubcommandRefusal() { return "サブコマンドを指定してください (new, set, show, check, preview)。"; }
std::string UnknownSubcommandRefusal(const std::string& name) { return "不明なサブコマンドです: " + name; }
std::string FileCountRefusal(const std::string& subcommand) {
    return subcommand + " に渡すファイルの数が正しくありません。";
}
std::string UnknownOptionRefusal(const std::string& argument) { return "不明なオプションです: " + argument; }
std::string OptionNeedsValueRefusal(const std::string& option) {
    return Fill("オプション %1 には値が必要です。", {option});
}
std::string OptionTakesNoValueRefusal(const std::string& option) {
    return Fill("オプション %1 は値をとりません。", {option});
}
std::string OptionTwiceRefusal(const std::string& name) {
    // The dashes are added here, so the name must come without them: "memo" is shown as "--memo".
    // The two refusals before this one print the option just as they get it.
    return Fill("オプション --%1 は一度だけ指定できます。", {name});
}
std::string EmptyFileNameRefusal() { return "ファイル名が空です。"; }
std::string FormatRefusal(const std::string& format) {
    return "--format には text、tsv、json のいずれかを指定してください: " + format;
}
std::string CheckFormatRefusal() { return "check の --format は text か json です。"; }
std::string NewFormatRefusal() { return "new の --format json は --marks-from と使います（text か json）。"; }
std::string OutputLostRefusal() { return "標準出力に書き込めませんでした（ディスクの空き容量が足りないか、出力先が閉じられています）。"; }
std::string EmptySelectionRefusal(const std::string& selection) {
    return Fill("選択「%1」に当てはまるチャンネルがありません。何も変えずに続けるには --allow-empty を指定してください。",
                {selection});
}
std::string KindRefusal(const std::string& kind) { return "--kind には data か config を指定してください: " + kind; }
std::string MarksRefusal(const std::string& marks) {
    return "--marks には symbols（○ ●）か tc（T C）を指定してください: " + marks;
}
std::string WrongKindCliRefusal(const std::string& path) {
    // Adds the command line's way out to the shared refusal, which the window can use without
    // mentioning options.
    return WrongKindRefusal(path) + "\n種類は --kind data または --kind config で指定できます。";
}
std::string StandardInputTwiceRefusal() { return "標準入力 (-) から読めるのは1つのファイルだけです。"; }
std::string StandardInputKindRefusal() {
    return "標準入力 (-) の種類は --kind data または --kind config で指定してください。";
}
std::string StandardInputInPlaceRefusal() {
    return "標準入力 (-) から読んだ構成ファイルは上書きできません。保存先を -o で指定してください（-o - で標準出力）。";
}
std::string StrainOptionsRefusal() { return "--strain と --no-strain は同時に指定できません。"; }
std::string OutputMissingRefusal() { return "保存先を -o で指定してください。"; }
std::string MemoNotUtf8Refusal() { return "--memo に UTF-8 ではない文字があります。"; }
std::string NoSuchChannelRefusal(int number, int channels) {
    return Fill("チャンネル %1 はありません（チャンネル数 %2）。", {std::to_string(number), std::to_string(channels)});
}
std::string RowsRefusal(const std::string& rows) {
    // The upper bound comes from the constant, so the text follows a change of it. `rows` is the
    // argument as typed, because it may not be a number at all.
    return Fill("--rows には 1 から %1 までの行数を指定してください: %2", {std::to_string(kMaxPreviewRows), rows});
}

std::string SelectionRefusal(const std::string& selection, SelectionFault fault, const std::string& item) {
    // The reason is worded first and then placed after the selection. `item` matters only for
    // Reversed: for "1,9-5" with item "9-5" the text quotes the whole selection and then says that
    // range 9-5 is reversed.
    std::string why;
    switch (fault) {
    case SelectionFault::NotUtf8: why = "UTF-8 ではない文字があります。"; break;
    case SelectionFault::NotShiftJis: why = "Shift-JIS で表せない文字があります。"; break;
    case SelectionFault::NotASelection:
        why = "チャンネル番号（1,3,7-12 など）、name:パターン、unit:単位 のいずれかを指定してください。";
        break;
    case SelectionFault::Reversed: why = Fill("範囲 %1 は逆順です。", {item}); break;
    }
    return Fill("選択「%1」が正しくありません。%2", {selection, why});
}

std::string ForeignBackupWarning(const std::string& backup) {
    // Says that the file was loaded all the same, so it belongs after a successful load; a save
    // stopped by such a file is worded in Describe.
    return Fill(
        "このファイルの保存中の控えと同じ名前で、他のユーザーのファイルが置かれています。"
        "このプログラムの控えではないため、使わずに読み込みました。心当たりがなければ、次のファイルを確かめてください。"
        "\n%1",
        {ShownPath(backup)});
}

std::string ChangedSinceReadQuestion(const std::string& path) {
    return Fill(
        "%1 は、読み込んだ後に他のユーザーまたはプログラムによって変更されています。\n"
        "上書き保存すると、その変更は失われます。\n"
        "上書き保存しますか？ 変更されたファイルを読み込み直すこともできます（この画面での変更は失われます）。",
        {ShownPath(path)});
}

std::string OtherNamesQuestion(const std::string& path, std::size_t names) {
    return Fill(
        "%1 には別の名前（ハードリンク、全部で %2 個の名前）があり、他のユーザーも書き込めるフォルダにあります。\n"
        "別の名前は他のユーザーが作ったもので、別の場所にあるあなたのファイルを指しているかもしれません。"
        "上書き保存すると、どの名前で開いても新しい内容になります。\n"
        "上書き保存しますか？",
        {ShownPath(path), std::to_string(names)});
}

std::string OtherNamesRefusal(const std::string& path, std::size_t names) {
    return Fill(
        "%1 には別の名前（ハードリンク、全部で %2 個の名前）があり、他のユーザーも書き込めるフォルダにあります。\n"
        "どの名前でも新しい内容になってよければ、--force を指定して上書きしてください。",
        {ShownPath(path), std::to_string(names)});
}

std::string SavingProgressText(const std::string& path) {
    return Fill("ファイルを保存しています…\n%1\n\nキャンセルすると、ファイルは元のままです。", {ShownPath(path)});
}

std::string SavingFinishesText(const std::string& path) {
    return Fill("ファイルを保存しています…\n%1\n\n新しい内容を書き込み始めたため、キャンセルできません。", {ShownPath(path)});
}

std::string SavedBeforeCancelMessage(const std::string& path) {
    return Fill("キャンセルする前に保存が終わりました。ファイルは保存されています。\n%1", {ShownPath(path)});
}

std::string ReadingProgressText(const std::string& path) {
    return Fill("ファイルを読み込んでいます…\n%1\n\nキャンセルすると、表は今のままです。", {ShownPath(path)});
}

std::string ChangedSinceReadRefusal(const std::string& path) {
    return Fill(
        "%1 は、読み込んだ後に他のユーザーまたはプログラムによって変更されています。\n"
        "その変更を失ってよければ、--force を指定して上書きしてください。",
        {ShownPath(path)});
}

namespace {

// A size in bytes with its thousands grouped: "12,345 バイト".
std::string Bytes(std::uintmax_t size) {
    std::string digits = std::to_string(size);
    // Works from the right, so that an inserted comma moves only digits already dealt with:
    // "1234567" becomes "1234,567" at 4 and "1,234,567" at 1. The signed type matters, because
    // with three digits or fewer the start is 0 or below and the loop does not run; an unsigned
    // value would wrap around.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " バイト";
}

// A time as the user's clock shows it: "2026-12-18 17:42:05".
std::string LocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    // The two platforms differ in argument order and in how they report failure: a nonzero result
    // here, a null pointer from localtime_r. Both write into the caller's own structure. A time
    // that cannot be converted is shown as "?".
    if (localtime_s(&local, &t) != 0) return "?";
#else
    if (!localtime_r(&t, &local)) return "?";
#endif
    char text[32];
    // strftime returns 0 when the text does not fit. A four-digit year needs 19 characters and the
    // terminator, well within the 32.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "?";
    return text;
}

}  // namespace

std::string LeftoverFacts(const std::string& path, const Leftover& leftover) {
    // When the file is missing, its size and time are not printed; their defaults of 0 would read
    // like an empty file from 1970. The copy's facts are printed without a check, so `leftover`
    // should describe a copy that was found.
    const std::string file = leftover.fileExists
                                 ? Fill("  %1、%2 更新", {Bytes(leftover.fileSize), LocalTime(leftover.fileTime)})
                                 : std::string("  （ファイルがありません）");
    return Fill("今のファイル: %1\n%2\n控え（元の内容）: %3\n  %4、%5 作成",
                {ShownPath(path), file, ShownPath(leftover.backup), Bytes(leftover.backupSize),
                 LocalTime(leftover.backupTime)});
}

std::string LeftoverQuestion(const std::string& path, const Leftover& leftover) {
    // The quoted answers have to match the labels on the window's buttons, since the text explains
    // each choice by its name.
    return "このファイルの保存が途中で終わったため、今のファイルは書きかけの可能性があります。"
           "保存する前の内容は控えに残っています。\n\n" +
           LeftoverFacts(path, leftover) +
           "\n\n「元に戻す」: 控えの内容をファイルに戻し、控えを削除します。\n"
           "「今のファイルを残す」: ファイルは今のままにして、控えを削除します。";
}

std::string LeftoverCliHint() {
    return "控えの内容をファイルに戻すには --restore、今のファイルを残して控えを削除するには --discard を"
           "指定してください。";
}

std::string NoLeftoverLine(const std::string& path) {
    return Fill("保存が途中で終わった控えは残っていません: %1", {ShownPath(path)});
}

std::string ForeignLeftoverLine(const std::string& foreign) {
    return Fill(
        "控えの名前で他のユーザーのファイルが置かれています。このプログラムの控えではないため、読み込みと保存では"
        "使わず、ここでも扱いません: %1",
        {ShownPath(foreign)});
}

std::string NoLeftoverRefusal(const std::string& path) {
    return Fill("このファイルには、保存が途中で終わった控えがありません: %1", {ShownPath(path)});
}

std::string RestoredLine(const std::string& path) {
    return Fill("控えの内容をファイルに戻し、控えを削除しました: %1", {ShownPath(path)});
}

std::string DiscardedLine(const std::string& backup) {
    // Names the copy that was removed, whereas RestoredLine names the file that received the old
    // contents.
    return Fill("今のファイルを残し、控えを削除しました: %1", {ShownPath(backup)});
}

std::string RecoverOptionsRefusal() { return "--restore と --discard は同時に指定できません。"; }

std::string LeftoverRecoverHint() {
    return "控えは quillon-cli recover ファイル で今のファイルと比べ、--restore で元に戻すか、--discard で削除できます。";
}

}  // namespace quillon

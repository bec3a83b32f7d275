#include "ErrorMessages.h"

#include <QDir>
#include <cerrno>
#include <new>

#include "ConfigFile.h"
#include "DataFile.h"
#include "FileError.h"
#include "MessageBoxes.h"
#include "TextReader.h"

namespace quillon {
namespace {

QString Reason(std::error_code code) {
    if (!code) return {};
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        switch (code.value()) {
        case ENOENT: return QStringLiteral("ファイルまたはフォルダが見つかりません。");
        case EACCES:
        case EPERM: return QStringLiteral("アクセスが拒否されました。");
        case ENOSPC: return QStringLiteral("ディスクの空き容量が足りません。");
        case EROFS: return QStringLiteral("読み取り専用の場所です。");
        case EISDIR: return QStringLiteral("フォルダです。");
        case ENOTDIR: return QStringLiteral("途中のフォルダが見つかりません。");
        case ENAMETOOLONG: return QStringLiteral("パスが長すぎます。");
        case EIO: return QStringLiteral("入出力エラーが発生しました。");
        case ELOOP: return QStringLiteral("シンボリックリンクが循環しているか、多すぎます。");
        case EAGAIN: return QStringLiteral("処理中にファイルが別のファイルに置き換えられました。");
        case EBUSY: return QStringLiteral("ファイルが使用中です。");
        default: break;
        }
    }
    return QString::fromLocal8Bit(code.message().c_str());
}

QString Describe(const FileError& e, FileRole role) {
    const QString path = QDir::toNativeSeparators(QString::fromStdString(e.path()));
    QString what;
    switch (e.kind()) {
    case FileError::Kind::CannotOpen:
        what = QStringLiteral("ファイルを開けません。");
        break;
    case FileError::Kind::CannotRead:
        what = QStringLiteral("ファイルを読み込めません。");
        break;
    case FileError::Kind::NotRegularFile:
        what = role == FileRole::SavedFile
                   ? QStringLiteral("通常のファイルではないため、保存できません。")
                   : QStringLiteral("通常のファイルではないため、読み込めません。");
        break;
    case FileError::Kind::NotEnoughLines:
        what = role == FileRole::DataFile     ? QStringLiteral("計測データファイルのヘッダー（4行）がそろっていません。")
               : role == FileRole::ConfigFile ? QStringLiteral("構成ファイルの行が足りません（2行以上必要です）。")
                                              : QStringLiteral("ファイルの行が足りません。");
        break;
    case FileError::Kind::LineTooLong:
        what = QStringLiteral("%1 バイトを超える長さの行があるため、読み込めません。").arg(kMaxLineBytes);
        break;
    case FileError::Kind::TooManyChannels:
        what = role == FileRole::ConfigFile
                   ? QStringLiteral("チャンネル行が多すぎます。このプログラムで扱える構成ファイルは %1 チャンネルまでです。")
                         .arg(kMaxConfigChannels)
                   : QStringLiteral("チャンネル数が多すぎます。このプログラムで扱えるのは %1 チャンネルまでです。")
                         .arg(kMaxChannels);
        break;
    case FileError::Kind::CannotWrite:
        what = QStringLiteral("ファイルを保存できません。");
        break;
    case FileError::Kind::NotWritable:
        what = QStringLiteral("書き込みが許可されていないファイルのため、保存できません。");
        break;
    case FileError::Kind::UnsafeLink:
        what = QStringLiteral("共有フォルダにある他のユーザーのシンボリックリンクはたどらないため、保存できません。");
        break;
    case FileError::Kind::RestoreFailed:
        what = QStringLiteral("ファイルを保存できず、元の内容にも戻せませんでした。ファイルが壊れている可能性があります。");
        break;
    }
    QString message = what + QStringLiteral("\n") + path;
    const QString reason = Reason(e.code());
    if (!reason.isEmpty()) message += QStringLiteral("\n") + reason;
    return message;
}

QString MemoMessage(const UnsavableMemo& e) {
    const QString fix = QStringLiteral("\nメモを直してから保存してください。");
    switch (e.reason) {
    case UnsavableMemo::Reason::ControlCharacter: {
        const ushort c = e.character.isEmpty() ? 0 : e.character[0].unicode();
        const QString name = c == 0x0A   ? QStringLiteral("改行 (LF)")
                             : c == 0x0D ? QStringLiteral("復帰 (CR)")
                             : c == 0x1A ? QStringLiteral("Ctrl-Z (1A)")
                                         : QStringLiteral("NUL");
        return QStringLiteral("メモに書き込めない文字 %1 が含まれています。").arg(name) + fix;
    }
    case UnsavableMemo::Reason::NotShiftJis: {
        const QString& c = e.character;
        const bool pair = c.size() == 2;
        const uint code = c.isEmpty() ? 0u : pair ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
        const QString hex = QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        // A lone surrogate or an invisible character is named by its code alone.
        const bool visible = (pair || (!c.isEmpty() && !c[0].isSurrogate())) && code != 0xFEFF;
        return (visible ? QStringLiteral("メモの文字「%1」(U+%2)").arg(c, hex) : QStringLiteral("メモの文字 U+%1").arg(hex)) +
               QStringLiteral(" はShift-JISで書き込めません。") + fix;
    }
    case UnsavableMemo::Reason::TooLong:
        return QStringLiteral("メモが長すぎます（Shift-JISで %1 バイト、最大 %2 バイト）。")
                   .arg(e.bytes)
                   .arg(kMaxLineBytes - 1) +
               fix;
    }
    return {};
}

}  // namespace

QString MessageFor(std::exception_ptr error, FileRole role) {
    try {
        std::rethrow_exception(error);
    } catch (const FileError& e) {
        return Describe(e, role);
    } catch (const LineBreakingText& e) {
        const QString where = e.field == LineBreakingText::Field::Memo
                                  ? QStringLiteral("メモ")
                                  : QStringLiteral("チャンネル %1 の%2").arg(e.row).arg(e.field == LineBreakingText::Field::Name
                                                                            ? QStringLiteral("計測点名")
                                                                            : QStringLiteral("単位"));
        return QStringLiteral("%1に行を区切る文字 (%2) が含まれているため、保存できません。")
            .arg(where, QStringLiteral("%1").arg(e.byte, 2, 16, QLatin1Char('0')).toUpper());
    } catch (const UnsavableMemo& e) {
        return MemoMessage(e);
    } catch (const LineTooLongToSave& e) {
        const QString where = e.row == 0 ? QStringLiteral("メモ") : QStringLiteral("チャンネル %1").arg(e.row);
        return QStringLiteral("%1の行が長すぎるため（%2 バイト、最大 %3 バイト）、保存できません。"
                              "保存しても読み込めないファイルになります。")
            .arg(where)
            .arg(e.bytes)
            .arg(kMaxLineBytes - 1);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("メモリが足りません。");
    } catch (const std::exception& e) {
        return QStringLiteral("エラーが発生しました。\n") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("エラーが発生しました。");
    }
}

void RunHandler(QWidget* parent, FileRole role, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowErrorBox(parent, MessageFor(std::current_exception(), role));
    }
}

}  // namespace quillon

// The open-file and save-file dialogs of the windows: one object per dialog, each
// remembering the name last chosen in it. Its dialog (Qt's own on Linux, Windows' own on
// Windows) is made at its first run and kept
// with the window for the next (so it opens at once), and is gone with the window; its
// state reaches no settings file or registry key. Within a run of the program, a dialog
// without a name of its own starts in the folder the previous dialog ended in. A test tells a dialog what its next Execute()
// answers, and it answers that without showing anything.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillon {

class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    // `filter` pairs descriptions and patterns with "|": "Text(*.txt)|*.txt|All(*.*)|*.*".
    TFileDialog(Kind kind, const QString& filter, QWidget* owner);
    ~TFileDialog() override;

    // Runs the dialog. Returns true with FileName set to the chosen path, false when the
    // user cancels. An open dialog returns a typed name even when no such file exists and
    // adds no extension; a save dialog asks before overwriting a file chosen in it.
    bool Execute();

    QString FileName;

    // Takes `path` as chosen in this dialog, as a run of it does: the dialog offers it
    // next, and a dialog without a name of its own starts in its folder. For a file that
    // came another way (the command line, a drop).
    void SetChosen(const QString& path);

    // For tests: the next Execute() returns this path (or a cancel, for nullopt) at once.
    void SetNextAnswer(std::optional<QString> path) { next_ = std::move(path); answerSet_ = true; }

    // Qt's form of the filter ("Text(*.txt);;All(*.*) (*)"); except on Windows "*.*"
    // becomes "*".
    // The dialog lists the descriptions as they stand ("Text(*.txt)", "All(*.*)").
    QStringList NameFilters() const { return filters_; }

private:
    Kind kind_;
    QStringList filters_;
    QStringList descriptions_;
    QWidget* owner_;
    QPointer<QFileDialog> dialog_;  // made at the first run, a child of the owner
    std::optional<QString> next_;
    bool answerSet_ = false;
};

}  // namespace quillon

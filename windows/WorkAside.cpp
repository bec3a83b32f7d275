#include "WorkAside.h"

#include <QDir>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "Messages.h"
#include "QuillonVersion.h"

namespace quillon {
namespace {

// Work off the event loop: what it threw, once `done`.
struct Aside {
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

// How long work aside may take before a progress window shows (and the event loop runs
// again): a local file is read or saved by then, without a window flashing up.
constexpr auto kAsideShownAfter = std::chrono::milliseconds(50);

}  // namespace

bool WorkAside(QWidget* parent, const QString& text, const char* name, std::function<void()> work,
               const std::function<bool()>& callOff, const QString& finishing, bool* tooLate) {
    auto aside = std::make_shared<Aside>();
    std::thread([aside, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            aside->error = std::current_exception();
        }
        aside->done.store(true, std::memory_order_release);
    }).detach();
    const auto done = [&] { return aside->done.load(std::memory_order_acquire); };
    const auto shownAt = std::chrono::steady_clock::now() + kAsideShownAfter;
    while (!done() && std::chrono::steady_clock::now() < shownAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!done()) {
        QProgressDialog progress(text, QStringLiteral("キャンセル"), 0, 0, parent);
        progress.setObjectName(QLatin1String(name));
        progress.setWindowTitle(QStringLiteral(QUILLON_TITLE));  // as the message boxes
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoReset(false);
        QEventLoop loop;
        QTimer poll;
        bool cancelled = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
            if (cancelled || done()) return;
            if (callOff()) {
                cancelled = true;
                loop.quit();
                return;
            }
            // Too late to leave the file as it was: the window says so and waits. (The
            // button goes once its click is over: it is the sender.)
            if (tooLate) *tooLate = true;
            QTimer::singleShot(0, &progress, [&] {
                progress.setCancelButton(nullptr);
                progress.setLabelText(finishing);
                progress.show();
            });
        });
        poll.start(20);
        progress.show();
        loop.exec();
        if (cancelled) return false;
    }
    if (aside->error) std::rethrow_exception(aside->error);
    return true;
}

std::shared_ptr<Reading> ReadAside(QWidget* parent, const Document& document, const QString& path,
                                   std::function<Document::Opening(const Document&)> read) {
    auto reading = std::make_shared<Reading>();
    reading->document = std::make_shared<const Document>(document);
    const QString text = QString::fromStdString(ReadingProgressText(QDir::toNativeSeparators(path).toStdString()));
    if (!WorkAside(parent, text, "ReadingProgress",
                   [reading, read = std::move(read)] { reading->opening.emplace(read(*reading->document)); }))
        return nullptr;
    return reading;
}

}  // namespace quillon

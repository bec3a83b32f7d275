#include "DesktopSetUp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include "ShiftJisText.h"
#include "VclStyle.h"

namespace quillon {

void LoadQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

void KeepNoSettings() {
#ifndef _WIN32
    // Qt's file dialog reads and writes QtProject.conf in the user's settings folder. With
    // the user scope under /dev/null, a path no file can ever be made or found in (not even
    // by root), it finds nothing and writes nothing.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

void SetUpDesktop() {
    // Every text the window shows goes through the Shift-JIS converter: without one the
    // program stops here, with a message, instead of at its first cell.
    RequireShiftJis();
    LoadQtTranslations();
    KeepNoSettings();
    InstallFontSubstitutes();
}

}  // namespace quillon

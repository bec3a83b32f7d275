// The program's icon and emblem: a 32 x 32 picture of 16 colours, compiled into the program.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace quillon {

// The 32 x 32 picture itself, as the About window shows it.
QPixmap ProgramEmblem();

// The same picture as the icon of the application's windows and its taskbar button.
QIcon ProgramIcon();

}  // namespace quillon

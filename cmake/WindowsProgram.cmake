# The Windows program: its resources (cmake/WindowsResources.cmake), and an install
# that puts beside it what it loads: Qt's DLLs, the platform and style plug-ins, Qt's
# Japanese texts, a qt.conf that points Qt at them, and (MinGW) the compiler's run-time
# DLLs. (It is a GUI program, without a console window, through add_executable's WIN32.)
include(${PROJECT_SOURCE_DIR}/cmake/WindowsResources.cmake)
quillon_windows_resources(quillon "計測データ符号変換構成ファイル編集" WINDOW)
set(QUILLON_ICON ${PROJECT_SOURCE_DIR}/resources/quillon.ico)

# The file of an imported Qt target, whichever configuration Qt was built in.
function(quillon_qt_file target out)
  get_target_property(file ${target} LOCATION)
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

foreach(module Core Gui Widgets)
  quillon_qt_file(Qt6::${module} dll)
  install(FILES "${dll}" DESTINATION bin)
endforeach()
# No image format plug-in: the program's pictures are compiled in.
quillon_qt_file(Qt6::QWindowsIntegrationPlugin dll)
install(FILES "${dll}" DESTINATION bin/plugins/platforms)
quillon_qt_file(Qt6::QWindowsVistaStylePlugin dll)
install(FILES "${dll}" DESTINATION bin/plugins/styles)
# Not beside the program in the build folder, where it would send Qt away from its own
# plug-ins.
file(WRITE ${PROJECT_BINARY_DIR}/install/qt.conf "[Paths]\nPrefix=.\n")
install(FILES ${PROJECT_BINARY_DIR}/install/qt.conf DESTINATION bin)
# Qt's Japanese texts (file dialogs, questions, the edit boxes' menus): Debian's
# qt6-translations-l10n when cross-building, else the ones of the Qt built against.
find_file(QUILLON_QTBASE_JA qtbase_ja.qm
          PATHS /usr/share/qt6/translations "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}"
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(QUILLON_QTBASE_JA)
  install(FILES ${QUILLON_QTBASE_JA} DESTINATION bin/translations)
else()
  message(WARNING "qtbase_ja.qm not found: the installed program shows Qt's own texts in English")
endif()
if(MINGW)
  include(${PROJECT_SOURCE_DIR}/cmake/MinGWRuntime.cmake)
  install(FILES ${QUILLON_MINGW_RUNTIME_DLLS} DESTINATION bin)
endif()

# The installer and the ZIP.
include(${PROJECT_SOURCE_DIR}/cmake/WindowsPackage.cmake)
# quillon-cli goes beside the window program by its own install rule (cli/CMakeLists.txt).

# Installs the build into a scratch prefix and checks that the programs, the desktop entry, the
# icons, the metainfo and the manual pages land where a Linux desktop and man look for them.
# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DBINDIR=bin -DDATADIR=share -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected
    "${BINDIR}/quillon"
    "${BINDIR}/quillon-cli"
    "${DATADIR}/applications/quillon.desktop"
    "${DATADIR}/icons/hicolor/scalable/apps/quillon.svg"
    "${DATADIR}/metainfo/org.quillon.Quillon.metainfo.xml"
    "${DATADIR}/man/man1/quillon.1.gz"
    "${DATADIR}/man/ja/man1/quillon.1.gz"
    "${DATADIR}/man/man1/quillon-cli.1.gz"
    "${DATADIR}/man/ja/man1/quillon-cli.1.gz"
    "${DATADIR}/bash-completion/completions/quillon-cli")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected "${DATADIR}/icons/hicolor/${size}x${size}/apps/quillon.png")
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}\n${output}")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${PREFIX}/${BINDIR}" OR IS_DIRECTORY "${PREFIX}/${BINDIR}/quillon")
  message(FATAL_ERROR "quillon is not a program file")
endif()

# The entry starts the installed program by name and shows the installed icon by name.
file(STRINGS "${PREFIX}/${DATADIR}/applications/quillon.desktop" entry)
foreach(line "Exec=quillon %f" "Icon=quillon" "Type=Application" "MimeType=text/csv;")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "quillon.desktop lacks the line ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")

# The Windows packages that cpack makes in a Windows build: an installer made with NSIS
# from our own script (nsis/NSIS.template.in: Japanese or English, per machine or per
# user, "Open with" for .csv and .txt) and the same files as a ZIP. Both hold the licence
# and the notices of the software shipped with the program, every program and DLL stripped
# (WindowsPackageFiles.cmake), and are signed when a certificate is given
# (SignWindows.cmake).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses/ DESTINATION licenses)

set(CPACK_PACKAGE_NAME Quillon)
set(CPACK_PACKAGE_VENDOR "the Quillon authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillon: sign-conversion configuration files")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quillon)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_STRIP_FILES ON)
# cpack finds our NSIS.template.in before its own.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/WindowsPackageFiles.cmake)
# What the script and the pre-build step use (cpack passes on the CPACK_ variables).
set(CPACK_QUILLON_CMAKE ${CMAKE_COMMAND})
set(CPACK_QUILLON_STRIP ${CMAKE_STRIP})
set(CPACK_QUILLON_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/SignWindows.cmake)
set(CPACK_QUILLON_ICON ${PROJECT_SOURCE_DIR}/resources/quillon.ico)
set(CPACK_QUILLON_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The installer's own version resource wants four numbers.
set(version4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    string(APPEND version4 .0)
  else()
    string(APPEND version4 .${PROJECT_VERSION_${part}})
  endif()
endforeach()
set(CPACK_QUILLON_VERSION4 ${version4})
include(CPack)

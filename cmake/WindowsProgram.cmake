# The Windows program: the icon and version information as a resource, and an install
# that puts the Qt DLLs and plug-ins it needs beside it. (It is a GUI program, without a
# console window, through add_executable's WIN32.)
set(QUILLON_ICON ${PROJECT_SOURCE_DIR}/resources/quillon.ico)
configure_file(${PROJECT_SOURCE_DIR}/resources/quillon.rc.in ${PROJECT_BINARY_DIR}/quillon.rc @ONLY)
target_sources(quillon PRIVATE ${PROJECT_BINARY_DIR}/quillon.rc)

# Qt's deploy script runs windeployqt on the installed program for a shared Qt; with a
# static Qt there is nothing to deploy and it says so.
qt_generate_deploy_app_script(TARGET quillon FILENAME_VARIABLE quillon_deploy_script
                              NO_UNSUPPORTED_PLATFORM_ERROR)
install(SCRIPT ${quillon_deploy_script})

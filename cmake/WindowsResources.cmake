# The resources of a Windows program: its icon, its version information (product,
# authors, copyright, a Japanese description) and its application manifest.
#   quillon_windows_resources(<target> <description> [WINDOW])
# WINDOW: a program with windows, which also declares per-monitor DPI awareness (v2, as
# Qt 6 sets it at start; Qt then leaves the setting as the manifest made it) and the
# common controls version 6, whose look the system's own dialogs take.
include_guard(GLOBAL)

function(quillon_windows_resources target description)
  cmake_parse_arguments(ARG "WINDOW" "" "" ${ARGN})
  set(QUILLON_RC_NAME ${target})
  set(QUILLON_RC_DESCRIPTION "${description}")
  set(QUILLON_ICON ${PROJECT_SOURCE_DIR}/resources/quillon.ico)
  set(QUILLON_RC_YEAR 2026)  # the year of the copyright notice, as in LICENSE
  set(QUILLON_RC_WINDOW_SETTINGS "")
  set(QUILLON_RC_DEPENDENCIES "")
  if(ARG_WINDOW)
    set(QUILLON_RC_WINDOW_SETTINGS "
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>")
    set(QUILLON_RC_DEPENDENCIES "
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"
                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>
    </dependentAssembly>
  </dependency>")
  endif()
  set(QUILLON_RC_MANIFEST ${PROJECT_BINARY_DIR}/resources/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/quillon.manifest.in ${QUILLON_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/quillon.rc.in ${PROJECT_BINARY_DIR}/resources/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/resources/${target}.rc)
  # The resource compiler does not see the manifest as an input of the .rc file.
  set_source_files_properties(${PROJECT_BINARY_DIR}/resources/${target}.rc PROPERTIES OBJECT_DEPENDS
                              "${QUILLON_RC_MANIFEST};${QUILLON_ICON}")
endfunction()

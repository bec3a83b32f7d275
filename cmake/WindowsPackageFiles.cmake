# Run by cpack on the files it is about to pack (CPACK_PRE_BUILD_SCRIPTS), for the
# installer and the ZIP alike. cpack strips only the programs built here; the DLLs of Qt
# and of the compiler's run-time come with their symbols and debugging sections
# (libstdc++-6.dll: 23.7 MB, 1.9 MB stripped), so every program and DLL is stripped here,
# of all symbols: a DLL's exports are a table of their own, which stripping keeps.
# Then the programs are signed when a certificate is given (SignWindows.cmake).
include(${CPACK_QUILLON_SIGN_SCRIPT})

file(GLOB_RECURSE dlls "${CPACK_TEMPORARY_DIRECTORY}/*.dll")
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
foreach(file IN LISTS dlls programs)
  execute_process(COMMAND ${CPACK_QUILLON_STRIP} --strip-all ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_QUILLON_STRIP} failed on ${file}")
  endif()
endforeach()
foreach(file IN LISTS programs)
  quillon_sign(${file})
endforeach()

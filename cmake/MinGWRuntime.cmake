# The compiler's run-time DLLs that a MinGW-w64 program (and Qt's DLLs) load:
# QUILLON_MINGW_RUNTIME_DLLS, their full paths as the compiler finds them.
set(QUILLON_MINGW_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(path "${path}" REALPATH)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's run-time ${dll} was not found (${CMAKE_CXX_COMPILER} -print-file-name)")
  endif()
  list(APPEND QUILLON_MINGW_RUNTIME_DLLS "${path}")
endforeach()

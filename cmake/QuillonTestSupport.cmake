# The helpers the tests, the fuzz targets and the benchmarks share (tests/support): a
# temporary folder of their own, file bytes, the Shift-JIS texts and header lines of the
# file formats, the guard that puts test seams back and, for programs on Qt, the paint
# spy, the known palette and the tests' main(). Named once for the program's build and for
# the fuzz build, which compiles it again with its own flags.
set(QUILLON_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/support)
set(QUILLON_TEST_SUPPORT_SOURCES
  ${QUILLON_TEST_SUPPORT_DIR}/FileBytes.h
  ${QUILLON_TEST_SUPPORT_DIR}/FileErrorOf.h
  ${QUILLON_TEST_SUPPORT_DIR}/HookGuard.h
  ${QUILLON_TEST_SUPPORT_DIR}/KnownPalette.h
  ${QUILLON_TEST_SUPPORT_DIR}/PaintSpy.h
  ${QUILLON_TEST_SUPPORT_DIR}/TempDir.cpp
  ${QUILLON_TEST_SUPPORT_DIR}/TempDir.h
)

# Adds the helpers as the static library `name`. What is built of it needs the standard
# library only; its headers for GoogleTest and Qt (FileErrorOf.h, KnownPalette.h,
# PaintSpy.h) are for programs that link those themselves.
function(quillon_add_test_support name)
  add_library(${name} STATIC ${QUILLON_TEST_SUPPORT_SOURCES})
  target_include_directories(${name} PUBLIC ${QUILLON_TEST_SUPPORT_DIR})
endfunction()

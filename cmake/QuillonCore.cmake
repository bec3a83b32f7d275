# The core (formats/ and table/: C++17 and the standard library only), named once for the
# program's build and for the fuzz build, which compiles it again with its own flags.
set(QUILLON_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
set(QUILLON_CORE_SOURCES
  ${QUILLON_SOURCE_DIR}/formats/ConfigFile.cpp
  ${QUILLON_SOURCE_DIR}/formats/DataFile.cpp
  ${QUILLON_SOURCE_DIR}/formats/FileError.cpp
  ${QUILLON_SOURCE_DIR}/formats/MyStr.cpp
  ${QUILLON_SOURCE_DIR}/formats/SafeSave.cpp
  ${QUILLON_SOURCE_DIR}/formats/SavePath.cpp
  ${QUILLON_SOURCE_DIR}/formats/ShiftJisText.cpp
  ${QUILLON_SOURCE_DIR}/formats/TextEncoding.cpp
  ${QUILLON_SOURCE_DIR}/formats/TextReader.cpp
  ${QUILLON_SOURCE_DIR}/table/ChannelTable.cpp
)

# Adds the core as the static library `name`.
function(quillon_add_core name)
  add_library(${name} STATIC ${QUILLON_CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${QUILLON_SOURCE_DIR}/formats ${QUILLON_SOURCE_DIR}/table)
endfunction()

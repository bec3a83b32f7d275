# The core, named once for the program's build and for the fuzz build, which compiles it
# again with its own flags. C++17 and the standard library only, in three layers:
#   os/        the operating system's file work: reading, the durable save, Shift-JIS
#              conversion, the encoding check (one file per platform where they differ)
#   formats/   the file formats: the field splitter, the data file header, the
#              configuration file
#   table/ document/   the channel table, and the document both front ends work on: the
#              table with its memo, its rules and the words of every message
set(QUILLON_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
set(QUILLON_CORE_SOURCES
  ${QUILLON_SOURCE_DIR}/os/FileError.cpp
  ${QUILLON_SOURCE_DIR}/os/SafeSave.cpp
  ${QUILLON_SOURCE_DIR}/os/TextEncoding.cpp
  ${QUILLON_SOURCE_DIR}/os/TextReader.cpp
  ${QUILLON_SOURCE_DIR}/os/Unicode.cpp
  ${QUILLON_SOURCE_DIR}/formats/ConfigFile.cpp
  ${QUILLON_SOURCE_DIR}/formats/DataFile.cpp
  ${QUILLON_SOURCE_DIR}/formats/MyStr.cpp
  ${QUILLON_SOURCE_DIR}/table/ChannelTable.cpp
  ${QUILLON_SOURCE_DIR}/document/Document.cpp
  ${QUILLON_SOURCE_DIR}/document/Messages.cpp
  ${QUILLON_SOURCE_DIR}/document/SavePath.cpp
)
if(WIN32)
  list(APPEND QUILLON_CORE_SOURCES
    ${QUILLON_SOURCE_DIR}/os/ReadableFileWindows.cpp
    ${QUILLON_SOURCE_DIR}/os/SafeSaveWindows.cpp
    ${QUILLON_SOURCE_DIR}/os/ShiftJisTextWindows.cpp
  )
else()
  list(APPEND QUILLON_CORE_SOURCES
    ${QUILLON_SOURCE_DIR}/os/ReadableFilePosix.cpp
    ${QUILLON_SOURCE_DIR}/os/SafeSavePosix.cpp
    ${QUILLON_SOURCE_DIR}/os/ShiftJisTextIconv.cpp
  )
endif()

# Adds the core as the static library `name`.
function(quillon_add_core name)
  add_library(${name} STATIC ${QUILLON_CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${QUILLON_SOURCE_DIR}/os ${QUILLON_SOURCE_DIR}/formats
                             ${QUILLON_SOURCE_DIR}/table ${QUILLON_SOURCE_DIR}/document)
endfunction()

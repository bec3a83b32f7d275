# The core, named once for the program's build and for the fuzz build, which compiles it
# again with its own flags. C++17 and the standard library only, in five layers, each a
# static library whose include folder is its own folder and nothing else, so that an
# include of a layer a target does not link fails to build:
#   text/      UTF-8 and UTF-16, Shift-JIS conversion, the look of a UTF-8 file
#   os/        the operating system's file work: reading within bounds, the durable save,
#              the file errors (one file per platform where they differ)
#   formats/   the file formats: the field splitter, the data file, the configuration file
#   table/     the channel table: the grid's cells and the operations on them
#   document/  what both front ends work on: the table with its memo and the facts of the
#              file last read, every command's operation, and the words of every message
# A layer links the one below PUBLIC only where one of its headers includes it. document/'s
# headers include nothing of the core, so a front end that links it and text/ sees those
# two layers only.
set(QUILLON_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)

set(QUILLON_TEXT_SOURCES
  ${QUILLON_SOURCE_DIR}/text/TextEncoding.cpp
  ${QUILLON_SOURCE_DIR}/text/Unicode.cpp
)
set(QUILLON_OS_SOURCES
  ${QUILLON_SOURCE_DIR}/os/FileDigest.cpp
  ${QUILLON_SOURCE_DIR}/os/FileError.cpp
  ${QUILLON_SOURCE_DIR}/os/SafeSave.cpp
  ${QUILLON_SOURCE_DIR}/os/TextReader.cpp
)
if(WIN32)
  list(APPEND QUILLON_TEXT_SOURCES ${QUILLON_SOURCE_DIR}/text/ShiftJisTextWindows.cpp)
  list(APPEND QUILLON_OS_SOURCES
    ${QUILLON_SOURCE_DIR}/os/ReadableFileWindows.cpp
    ${QUILLON_SOURCE_DIR}/os/SafeSaveWindows.cpp
    ${QUILLON_SOURCE_DIR}/os/SystemMessageWindows.cpp
  )
else()
  list(APPEND QUILLON_TEXT_SOURCES ${QUILLON_SOURCE_DIR}/text/ShiftJisTextIconv.cpp)
  list(APPEND QUILLON_OS_SOURCES
    ${QUILLON_SOURCE_DIR}/os/ReadableFilePosix.cpp
    ${QUILLON_SOURCE_DIR}/os/SafeSavePosix.cpp
    ${QUILLON_SOURCE_DIR}/os/SystemMessagePosix.cpp
  )
endif()
set(QUILLON_FORMATS_SOURCES
  ${QUILLON_SOURCE_DIR}/formats/ConfigFile.cpp
  ${QUILLON_SOURCE_DIR}/formats/DataFile.cpp
  ${QUILLON_SOURCE_DIR}/formats/MyStr.cpp
)
set(QUILLON_TABLE_SOURCES
  ${QUILLON_SOURCE_DIR}/table/ChannelTable.cpp
)
set(QUILLON_DOCUMENT_SOURCES
  ${QUILLON_SOURCE_DIR}/document/Carry.cpp
  ${QUILLON_SOURCE_DIR}/document/Document.cpp
  ${QUILLON_SOURCE_DIR}/document/Fit.cpp
  ${QUILLON_SOURCE_DIR}/document/Input.h
  ${QUILLON_SOURCE_DIR}/document/InputSource.h
  ${QUILLON_SOURCE_DIR}/document/Messages.cpp
  ${QUILLON_SOURCE_DIR}/document/Preview.cpp
  ${QUILLON_SOURCE_DIR}/document/SavePath.cpp
)

# Adds the five layers as static libraries quillon_<layer><suffix>: quillon_text,
# quillon_os, quillon_formats, quillon_table and quillon_document for an empty suffix.
function(quillon_add_core suffix)
  set(text quillon_text${suffix})
  set(os quillon_os${suffix})
  set(formats quillon_formats${suffix})
  set(table quillon_table${suffix})
  set(document quillon_document${suffix})

  add_library(${text} STATIC ${QUILLON_TEXT_SOURCES})
  target_include_directories(${text} PUBLIC ${QUILLON_SOURCE_DIR}/text)

  add_library(${os} STATIC ${QUILLON_OS_SOURCES})
  target_include_directories(${os} PUBLIC ${QUILLON_SOURCE_DIR}/os)

  # ConfigFile.h holds a TextReader and a Utf8Look.
  add_library(${formats} STATIC ${QUILLON_FORMATS_SOURCES})
  target_include_directories(${formats} PUBLIC ${QUILLON_SOURCE_DIR}/formats)
  target_link_libraries(${formats} PUBLIC ${os} ${text})

  add_library(${table} STATIC ${QUILLON_TABLE_SOURCES})
  target_include_directories(${table} PUBLIC ${QUILLON_SOURCE_DIR}/table)
  target_link_libraries(${table} PRIVATE ${formats})

  add_library(${document} STATIC ${QUILLON_DOCUMENT_SOURCES})
  target_include_directories(${document} PUBLIC ${QUILLON_SOURCE_DIR}/document)
  target_link_libraries(${document} PRIVATE ${table} ${formats} ${os} ${text})
endfunction()

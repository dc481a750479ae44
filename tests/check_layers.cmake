# Fails when a source file includes a folder its module does not use. What
# each module uses is read from src/CMakeLists.txt, the lists its library is
# linked with (`sgb_module(name SOURCES folder/… USES sgb_other …)`), taken
# through the libraries they use in turn, so that the layers are written down
# once; the folder of a module is the one its sources are in (the program's,
# sgb_program, is shell/). Today that gives:
#   platform                       knows nothing of the books
#   core                           platform
#   journal, journal_print,
#   reconciliation, masterdata,
#   operators, daily_funds         core, platform
#   cheques                        journal, core, platform
#   backup, export, server_books   core, platform
#   bank_statements                reconciliation, core, platform
#   journal_import                 journal, bank_statements, reconciliation,
#                                  core, platform
#   shell                          every module
# CpuPeek includes nothing of the bookkeeping program. Modules of one rank do
# not use each other unless listed: the journal opens search and the
# statement through the shell, the statement reaches the bank statements
# through a hook the shell sets, and hears of other modules' changes through
# core's announcements.
#   cmake -DSRC=<src folder> -P check_layers.cmake
cmake_policy(SET CMP0057 NEW)

file(READ ${SRC}/CMakeLists.txt build)
# One sgb_module(...) call a match: no call holds a closing parenthesis of its own.
string(REGEX MATCHALL "sgb_module\\([^)]*\\)" calls "${build}")
set(libraries "")
foreach(call ${calls})
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${call}")
  list(GET words 0 head)
  string(REGEX REPLACE "^sgb_module\\(" "" name "${head}")
  set(section "")
  set(folder "")
  set(links "")
  foreach(word ${words})
    string(REGEX REPLACE "\\)$" "" word "${word}")
    if(word STREQUAL "SOURCES" OR word STREQUAL "USES")
      set(section ${word})
    elseif(section STREQUAL "SOURCES" AND folder STREQUAL "" AND word MATCHES "^([a-z_]+)/")
      set(folder ${CMAKE_MATCH_1})
    elseif(section STREQUAL "USES" AND word MATCHES "^sgb_(.+)$")
      list(APPEND links ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(folder STREQUAL "")
    message(FATAL_ERROR "sgb_module(${name}) names no source folder")
  endif()
  list(APPEND libraries ${name})
  set(folder_of_${name} ${folder})
  set(links_of_${name} ${links})
endforeach()
if(NOT libraries)
  message(FATAL_ERROR "no sgb_module(...) found in ${SRC}/CMakeLists.txt")
endif()

# What a library uses, through the libraries it links in turn.
function(uses_of name out)
  set(found "")
  set(queue ${links_of_${name}})
  while(queue)
    list(POP_FRONT queue next)
    if(next IN_LIST found OR NOT next IN_LIST libraries)
      continue()
    endif()
    list(APPEND found ${next})
    list(APPEND queue ${links_of_${next}})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(layers cpupeek)
set(uses_cpupeek "")
foreach(name ${libraries})
  set(layer ${folder_of_${name}})
  list(APPEND layers ${layer})
  uses_of(${name} used)
  set(uses_${layer} "")
  foreach(u ${used})
    list(APPEND uses_${layer} ${folder_of_${u}})
  endforeach()
endforeach()

# The ranks as they were set down by hand before they were read from the
# build: a build file that lost a module's link would otherwise pass quietly.
foreach(layer platform core journal cheques bank_statements shell)
  if(NOT layer IN_LIST layers)
    message(FATAL_ERROR "no module for ${layer}/ found in ${SRC}/CMakeLists.txt")
  endif()
endforeach()
if(NOT "platform" IN_LIST uses_core OR NOT "journal" IN_LIST uses_cheques OR NOT "core" IN_LIST uses_shell)
  message(FATAL_ERROR "the uses read from ${SRC}/CMakeLists.txt lack the known ranks")
endif()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(wrong 0)
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" layer "${file}")
  if(NOT layer IN_LIST layers)
    continue()
  endif()
  file(STRINGS ${SRC}/${file} includes REGEX "^#include \"[a-z_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
    if(target IN_LIST layers AND NOT target STREQUAL layer AND NOT target IN_LIST uses_${layer})
      message(SEND_ERROR "${file} includes ${target}/, which ${layer}/ does not use")
      math(EXPR wrong "${wrong} + 1")
    endif()
  endforeach()
endforeach()
if(wrong EQUAL 0)
  list(LENGTH files count)
  list(LENGTH layers ranks)
  message(STATUS "${count} files in ${ranks} modules, every include within what its module uses")
endif()

# Fails when a source file includes a folder its module does not use. The
# lists are the ones src/CMakeLists.txt links each module's library with:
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
set(uses_platform "")
set(uses_core platform)
foreach(module journal journal_print reconciliation masterdata operators daily_funds)
  set(uses_${module} core platform)
endforeach()
set(uses_cheques journal core platform)
set(uses_backup core platform)
set(uses_export core platform)
set(uses_server_books core platform)
set(uses_bank_statements reconciliation core platform)
set(uses_journal_import journal bank_statements reconciliation core platform)
set(uses_shell journal journal_print reconciliation masterdata operators cheques daily_funds backup export
    bank_statements journal_import server_books core platform)
set(uses_cpupeek "")
set(layers platform core journal journal_print reconciliation masterdata operators cheques daily_funds backup export
    bank_statements journal_import server_books shell cpupeek)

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
  message(STATUS "${count} files, every include within what its module uses")
endif()

# Run with cmake -P: -DCOMMANDS=<compile_commands.json> -DOUT=<folder>.
# Writes, for each target compiled in unity batches, the flags of its batches
# as a compiler response file <folder>/<target>.rsp, so that each of the
# target's sources can be compiled alone with exactly the target's flags.
# A file is rewritten only when its flags change, so the checks that depend
# on it run again only then.
cmake_minimum_required(VERSION 3.25)
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(done "")
foreach(i RANGE ${last})
  string(JSON command GET "${json}" ${i} command)
  if(NOT command MATCHES " -o [^ ]*CMakeFiles/([^/ ]+)\\.dir/Unity/unity_[0-9]+_cxx\\.cxx\\.o -c [^ ]+$")
    continue()
  endif()
  set(target ${CMAKE_MATCH_1})
  if(target IN_LIST done)
    continue()
  endif()
  list(APPEND done ${target})
  # The compiler goes first and the batch's own output and source last.
  string(REGEX MATCH "^[^ ]+ (.*) -o [^ ]+ -c [^ ]+$" unused "${command}")
  set(flags "${CMAKE_MATCH_1}")
  file(CONFIGURE OUTPUT "${OUT}/${target}.rsp" CONTENT "${flags}\n" @ONLY)
endforeach()

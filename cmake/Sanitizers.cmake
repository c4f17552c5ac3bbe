# NUVAREL_SANITIZE builds every target with the given sanitizers:
# "address,undefined" (one build with both) or "thread". scripts/test
# --sanitizers makes one build of each in a folder of its own (build-asan,
# build-tsan) and runs the tests there.
#
# A fault must fail its test, not scroll past in its log: undefined behaviour
# stops the program as a memory fault does (-fno-sanitize-recover=all), and
# a leak or a data race ends the program with a failing status.
# The code is compiled without optimisation and with line tables only: the
# builds, not the sanitized runs, are most of the time these runs take on two
# cores, and -O0 compiles a third faster than -O1 under AddressSanitizer; the
# reports still name file and line.
set(NUVAREL_SANITIZE "" CACHE STRING "Build with these sanitizers: address,undefined or thread (empty: none)")

# A sanitized program runs several times slower: its tests' time limits are
# this many times longer (nv_test_timeout, tests/CMakeLists.txt). Sanitized,
# a shard takes some three to six times as long as plain, more on a machine
# shared with other work, whose load slows the sanitized programs more: the
# factor leaves a sanitized shard at least the room a plain one has, the
# slow programs' extra shards (SANITIZED_SHARDS) keeping each shard short.
set(NV_TEST_TIMEOUT_SCALE 1)
# The sanitizers' options for every test, and through them for the programs
# the tests start (nuvarel, the launcher, vfwcam, Pictorel): ctest run by hand
# in a sanitizer build sets them as scripts/test does.
set(NV_SANITIZER_ENVIRONMENT "")

if(NUVAREL_SANITIZE)
  if(NOT NUVAREL_SANITIZE MATCHES "^(address,undefined|thread)$")
    message(FATAL_ERROR "NUVAREL_SANITIZE=${NUVAREL_SANITIZE}: give address,undefined or thread")
  endif()
  add_compile_options(-fsanitize=${NUVAREL_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O0 -g1)
  add_link_options(-fsanitize=${NUVAREL_SANITIZE})
  set(NV_TEST_TIMEOUT_SCALE 8)
  set(suppressions ${CMAKE_SOURCE_DIR}/tests/sanitizers)
  if(NUVAREL_SANITIZE STREQUAL "thread")
    set(NV_SANITIZER_ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${suppressions}/tsan.supp:second_deadlock_stack=1")
  else()
    # Leaks are looked for too; the suppressions name only leaks of the
    # libraries below Qt that keep memory until the process ends.
    set(NV_SANITIZER_ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1"
      "LSAN_OPTIONS=suppressions=${suppressions}/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endif()

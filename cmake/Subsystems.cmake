# How a Nuvarel folder becomes archives and a test program.

# Rules apart from windows: these archives must not link Qt Widgets, directly
# or through what they link (docs/DEVELOPING.md, Layout). Checked once every target of
# the project exists, so a link added later in the configure counts too.
function(nv_require_no_widgets target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(links)
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()
  foreach(widgets Qt6::Widgets Qt::Widgets Qt6::PrintSupport)
    if(widgets IN_LIST seen)
      message(FATAL_ERROR "${target} links ${widgets}: rules must reach windows through an interface")
    endif()
  endforeach()
endfunction()

function(nv_rules_archive target)
  # A deferred call reads its arguments when it runs: the name goes in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL nv_require_no_widgets [[${target}]])")
endfunction()

# nv_add_subsystem(<folder> LINKS <archives…> [WINDOWS_LINKS <archives…>]
#                  [TEST_LINKS <libraries…>] [SHARDS <n>] [COST <seconds>])
# One subsystem folder, all its targets:
#   nv_<folder>          src/<folder>/*.cpp, the rules: links LINKS, no Qt
#                        Widgets (checked) and no moc;
#   nv_<folder>_windows  src/<folder>/windows/*.cpp: links the rules (or LINKS
#                        when there are none), core's windows and WINDOWS_LINKS;
#                        nuvarel links it;
#   test_<folder>        tests/<folder>/*.cpp against the windows archive (or
#                        the rules), QtTest and TEST_LINKS, run as SHARDS ctest
#                        tests (4 unless given) that take COST seconds together.
# tests/<folder>/CMakeLists.txt, when there is one, adds what the tests need
# beyond that (stand-in programs, their paths).
function(nv_add_subsystem folder)
  cmake_parse_arguments(S "" "SHARDS;COST" "LINKS;WINDOWS_LINKS;TEST_LINKS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/src/${folder})
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "nv_add_subsystem(${folder}): there is no folder src/${folder}")
  endif()
  file(GLOB rules CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB windows CONFIGURE_DEPENDS ${dir}/windows/*.cpp)
  if(NOT rules AND NOT windows)
    message(FATAL_ERROR "nv_add_subsystem(${folder}): src/${folder} has no sources")
  endif()

  set(top "")
  if(rules)
    # moc is off for the rules, so a Qt object there would fail only at the
    # link, far from its cause: refuse it here.
    file(GLOB rule_files ${dir}/*.h ${dir}/*.cpp)
    foreach(file ${rule_files})
      file(STRINGS ${file} qobject REGEX "^[ \t]*Q_(OBJECT|GADGET)")
      if(qobject)
        message(FATAL_ERROR "${file} declares a Qt object: it belongs in src/${folder}/windows")
      endif()
    endforeach()
    add_library(nv_${folder} STATIC ${rules})
    target_link_libraries(nv_${folder} PUBLIC ${S_LINKS})
    set_target_properties(nv_${folder} PROPERTIES AUTOMOC OFF)
    nv_rules_archive(nv_${folder})
    set(top nv_${folder})
  endif()
  if(windows)
    add_library(nv_${folder}_windows STATIC ${windows})
    if(rules)
      target_link_libraries(nv_${folder}_windows PUBLIC nv_${folder})
    else()
      target_link_libraries(nv_${folder}_windows PUBLIC ${S_LINKS})
    endif()
    target_link_libraries(nv_${folder}_windows PUBLIC nv_core_windows ${S_WINDOWS_LINKS})
    set_target_properties(nv_${folder}_windows PROPERTIES AUTOMOC ON)
    set(top nv_${folder}_windows)
  endif()

  set_property(GLOBAL APPEND PROPERTY NV_SUBSYSTEMS ${folder})
  set_property(GLOBAL APPEND PROPERTY NV_PROGRAM_ARCHIVES ${top})
  if(NOT S_SHARDS)
    set(S_SHARDS 4)
  endif()
  set_property(GLOBAL PROPERTY NV_SUBSYSTEM_TESTS_${folder} ${top} ${S_TEST_LINKS})
  set_property(GLOBAL PROPERTY NV_SUBSYSTEM_SHARDS_${folder} ${S_SHARDS})
  set_property(GLOBAL PROPERTY NV_SUBSYSTEM_COST_${folder} ${S_COST})
endfunction()

# The test programs of the subsystems added so far; called where the tests
# are configured. The programs keep the folder of their tests in the build
# tree (build/tests/<folder>/test_<folder>).
function(nv_add_subsystem_tests)
  get_property(subsystems GLOBAL PROPERTY NV_SUBSYSTEMS)
  foreach(folder ${subsystems})
    get_property(links GLOBAL PROPERTY NV_SUBSYSTEM_TESTS_${folder})
    get_property(shards GLOBAL PROPERTY NV_SUBSYSTEM_SHARDS_${folder})
    get_property(cost GLOBAL PROPERTY NV_SUBSYSTEM_COST_${folder})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT tests)
      continue()
    endif()
    nv_add_test_program(test_${folder} SOURCES ${tests} LIBS ${links} Qt6::Test SHARDS ${shards} COST ${cost})
    set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${folder})
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${folder}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${folder} ${CMAKE_BINARY_DIR}/tests/${folder})
    endif()
  endforeach()
endfunction()

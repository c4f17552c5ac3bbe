# Each source that the unity build compiles in a batch is also compiled alone
# (syntax only, with its target's flags), so an include that only a neighbour
# in the batch supplied fails the build instead of the next change of batches.
# A file is checked again when it, a header it reads or its target's flags
# change. On with NUVAREL_CHECK_ALONE (scripts/test turns it on).

set(NV_ALONE_DIR ${CMAKE_BINARY_DIR}/alone)

function(nv_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    nv_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The sources of <target> that share a batch with others, as absolute paths.
function(nv_batched_sources target out)
  set(batched "")
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  if(unity AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(src ${sources})
      if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_source_file_property(skip ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
      list(APPEND batched ${path})
    endforeach()
  endif()
  list(LENGTH batched count)
  if(count LESS 2)
    set(batched "")
  endif()
  set(${out} ${batched} PARENT_SCOPE)
endfunction()

function(nv_check_sources_alone)
  nv_targets_in(${CMAKE_SOURCE_DIR} targets)
  set(checked "")
  set(flag_files "")
  foreach(target ${targets})
    nv_batched_sources(${target} sources)
    if(NOT sources)
      continue()
    endif()
    list(APPEND checked ${target})
    list(APPEND flag_files ${NV_ALONE_DIR}/${target}.rsp)
  endforeach()

  # The batches' flags as the build has them (compile_commands.json).
  add_custom_command(
    OUTPUT ${NV_ALONE_DIR}/flags.stamp
    BYPRODUCTS ${flag_files}
    COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json -DOUT=${NV_ALONE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/WriteAloneFlags.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${NV_ALONE_DIR}/flags.stamp
    DEPENDS ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_SOURCE_DIR}/cmake/WriteAloneFlags.cmake
    COMMENT "Reading the flags of the unity batches")
  add_custom_target(alone_flags DEPENDS ${NV_ALONE_DIR}/flags.stamp)

  foreach(target ${checked})
    nv_batched_sources(${target} sources)
    set(stamps "")
    foreach(src ${sources})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${src})
      string(REPLACE "/" "_" name ${name})
      set(stamp ${NV_ALONE_DIR}/${target}/${name}.ok)
      # Paths relative to the build folder and the compiler launcher
      # (ccache): a fresh clone's check finds earlier results wherever the
      # clone lies, as its compiles do.
      file(RELATIVE_PATH relative_stamp ${CMAKE_BINARY_DIR} ${stamp})
      add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER} @${NV_ALONE_DIR}/${target}.rsp -fsyntax-only
                -MD -MF ${relative_stamp}.d -MT ${relative_stamp} ${src}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${src} ${NV_ALONE_DIR}/${target}.rsp
        DEPFILE ${stamp}.d
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        COMMENT "Compiling ${name} alone"
        VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
    add_custom_target(${target}_alone ALL DEPENDS ${stamps})
    add_dependencies(${target}_alone alone_flags)
    # moc's headers must be there before a source that includes them.
    get_target_property(moc ${target} AUTOMOC)
    if(moc)
      add_dependencies(${target}_alone ${target}_autogen)
    endif()
  endforeach()
endfunction()

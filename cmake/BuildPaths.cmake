# nv_build_paths(<target> <name> <path> [<name> <path>]…): the paths a target
# opens from this build, as `const char BuildPaths::<name>[]`, defined in one
# generated source compiled on its own. Kept out of the other sources' flags
# (a -D with the checkout's path), they leave every other object the same in
# any checkout, so a fresh clone finds them in the compiler cache.
function(nv_build_paths target)
  set(text "// Where this build put what ${target} opens (written by CMake).\nnamespace BuildPaths {\n")
  set(names ${ARGN})
  while(names)
    list(POP_FRONT names name path)
    string(APPEND text "extern const char ${name}[] = \"${path}\";\n")
  endwhile()
  string(APPEND text "}\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "${text}")
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${file} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

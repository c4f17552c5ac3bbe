# The functions that a start and the first call of each of a nurse's paths
# run are laid out together, ahead of the cold code: a first call then meets
# a few code pages instead of one or two of every archive, and the start's
# thread that maps the heap ahead reads that one range in as well
# (MemoryUse.cpp). Each function gets a section of its own
# (-ffunction-sections) and lld places the sections of the functions listed
# in hot-code.order first, in the list's order. The list is generated
# (scripts/hot-code-order); a name it no longer finds costs only speed.
# Without lld, or with one lacking the option, the build links as before.
option(NUVAREL_HOT_CODE_ORDER "Lay the code the start and first calls run out together (needs lld)" ON)

set(NV_HOT_CODE_ORDER_FILE ${CMAKE_CURRENT_LIST_DIR}/hot-code.order)
set(NV_HOT_CODE_LINK_OPTIONS "")
if(NUVAREL_HOT_CODE_ORDER)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld LINKER:--symbol-ordering-file=${NV_HOT_CODE_ORDER_FILE}
                                  LINKER:--no-warn-symbol-ordering)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("int main() { return 0; }" NV_LINKER_ORDERS_SYMBOLS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  if(NV_LINKER_ORDERS_SYMBOLS)
    add_compile_options(-ffunction-sections)
    # Every program links with lld, not only the two that take the order: it
    # links a program of this size in a fifth of GNU ld's time.
    add_link_options(-fuse-ld=lld)
    set(NV_HOT_CODE_LINK_OPTIONS LINKER:--symbol-ordering-file=${NV_HOT_CODE_ORDER_FILE}
                                 LINKER:--no-warn-symbol-ordering)
  else()
    message(STATUS "lld with --symbol-ordering-file not found: the code keeps the linker's own order")
  endif()
endif()

# The programs a nurse runs, and the bench that stands for them, link in the
# list's order (and again when the list changes).
function(nv_hot_code_order target)
  if(NV_HOT_CODE_LINK_OPTIONS)
    target_link_options(${target} PRIVATE ${NV_HOT_CODE_LINK_OPTIONS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${NV_HOT_CODE_ORDER_FILE})
  endif()
endfunction()

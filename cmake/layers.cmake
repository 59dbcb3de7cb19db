# What each file may include, and the test that holds the tree to it.
#
# The program's libraries by rank, lowest first, each rank named for its layer: the portable
# core takes four ranks, each layer above it one. A file may include files of its own library
# and of the libraries of lower ranks, never one beside it (another library of its rank) or
# above. A file belongs to the library whose sources list it, headers included. The core's
# file readers (configuration file, global memory file, MOD.INI) stand side by side over the
# car table; Install's rules use the record locator.
set(SETUP_LAYERS
    "core:common"
    "core:car_catalogue"
    "core:config_format,game_record,mod_ini"
    "core:install_rules"
    "base:setup_base"
    "readers:setup_readers"
    "commands:setup_commands"
    "window:setup")

# The layers that may include Windows headers: all but the portable core, which is built for
# the host too. A Windows header is one that the compiler finds in the folder of its
# <windows.h> (mingw-w64's include folder) and that is not a C standard header; where the
# header lives decides, not how the include spells it.
set(SETUP_WINDOWS_LAYERS base readers commands window)

# The code around the program, each folder under one rule, which covers every file in it:
#   folder : the highest layer it may include : the folders it may include : windows or -
# A layer stands for its highest rank. A highest layer of "linked" is the highest rank that
# the file's program or library links or compiles: a test may include the libraries of that
# rank and those below, and the tests' own support. The benchmarks' programs, bounds and driver alike, may include only the core of
# the program: a bound does its work with plain calls, never with the program's commands.
set(SETUP_FOLDER_RULES
    "tools:core:tools:windows"
    "tests:linked:tests,tools:windows"
    "bench:core:bench,tests,tools:windows"
    "fuzz:core:fuzz,tests:-")

# Every file may include the standard headers and the platform's headers that are not
# Windows headers (on the host, POSIX ones). The C standard headers, which mingw-w64 keeps
# beside its Windows headers:
set(SETUP_C_STANDARD_HEADERS
    assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
    math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h
    stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h)

# The compile commands are what the test reads: it runs each of them again with -E -dI, so
# that it sees every header that the compiler opens, however the include spells it.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The check and these rules stand together; the tree they check is the project's.
set(SETUP_LAYER_RULES ${CMAKE_CURRENT_LIST_DIR})

# The libraries of one layer, all its ranks, for the targets that stand for it (core).
function(setup_layer_libraries layer out)
  set(libraries "")
  foreach(entry IN LISTS SETUP_LAYERS)
    if(entry MATCHES "^${layer}:(.*)$")
      string(REPLACE "," ";" rank_libraries "${CMAKE_MATCH_1}")
      list(APPEND libraries ${rank_libraries})
    endif()
  endforeach()
  if(NOT libraries)
    message(FATAL_ERROR "cmake/layers.cmake names no layer ${layer}")
  endif()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The highest rank among the libraries that a target links, directly or through
# others; -1 when it links none.
function(setup_linked_rank target out)
  set(rank -1)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(DEFINED _setup_rank_of_${item} AND _setup_rank_of_${item} GREATER rank)
      set(rank ${_setup_rank_of_${item}})
    endif()
    get_target_property(type ${item} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct)
        list(APPEND pending ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

function(setup_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    setup_targets_below(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Written once every folder has added its targets: the files of each library with its rank
# and layer, the highest rank that each target links, and the folder of the compiler's Windows
# headers.
function(setup_write_layer_listing)
  set(lines "")
  set(rank 0)
  foreach(layer IN LISTS SETUP_LAYERS)
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 name)
    list(GET parts 1 targets)
    string(REPLACE "," ";" targets "${targets}")
    foreach(target IN LISTS targets)
      if(TARGET ${target})
        set(_setup_rank_of_${target} ${rank})
        get_target_property(folder ${target} SOURCE_DIR)
        string(APPEND lines
               "layer|${rank}|${name}|${target}|${folder}|$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,|>\n")
      endif()
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  setup_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    setup_linked_rank(${target} linked)
    if(linked GREATER -1)
      string(APPEND lines "linked|${target}|${linked}\n")
    endif()
  endforeach()
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/windows_probe.cpp)
  file(WRITE ${probe} "#include <windows.h>\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -E -H -o ${probe}.i ${probe}
                  RESULT_VARIABLE failed ERROR_VARIABLE tree OUTPUT_QUIET)
  if(NOT failed AND tree MATCHES "^\\. ([^\n]*)/windows\\.h\n")
    string(APPEND lines "windows|${CMAKE_MATCH_1}\n")
  endif()
  file(REMOVE ${probe} ${probe}.i)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${lines}")
endfunction()

function(add_layer_check)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL setup_write_layer_listing)
  add_test(NAME Layers.NoIncludeRunsUpALayer
           COMMAND ${CMAKE_COMMAND} -DLISTING=${CMAKE_BINARY_DIR}/layers.txt
                   -DCOMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json
                   -DTOP=${PROJECT_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
                   -DWORK=${CMAKE_BINARY_DIR}/layer-check
                   -P ${SETUP_LAYER_RULES}/check_layers.cmake)
  set_tests_properties(Layers.NoIncludeRunsUpALayer PROPERTIES TIMEOUT 300 LABELS layers)
endfunction()

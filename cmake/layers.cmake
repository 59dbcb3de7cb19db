# The program's layers, lowest first, each named by the libraries that build it. A file may
# include files of its own layer and of the layers below it, never of one above: the test
# Layers.NoIncludeRunsUpALayer reads every source of every layer and fails on an include that
# does. The portable core must not include Windows headers either. Layers whose libraries
# this build does not make (the Windows ones on the host) are left out.
set(SETUP_LAYERS
    "core:catalogue,jdlz,car_record,mod_info,install_rules"
    "base:setup_base"
    "readers:setup_readers"
    "commands:setup_commands"
    "window:setup")

function(add_layer_check)
  set(lines "")
  set(rank 0)
  foreach(layer IN LISTS SETUP_LAYERS)
    string(REPLACE ":" ";" parts "${layer}")
    list(GET parts 0 name)
    list(GET parts 1 targets)
    string(REPLACE "," ";" targets "${targets}")
    foreach(target IN LISTS targets)
      if(TARGET ${target})
        get_target_property(folder ${target} SOURCE_DIR)
        string(APPEND lines
               "${rank}|${name}|${folder}|$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,|>\n")
      endif()
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(listing ${CMAKE_BINARY_DIR}/layers.txt)
  file(GENERATE OUTPUT ${listing} CONTENT "${lines}")
  add_test(NAME Layers.NoIncludeRunsUpALayer
           COMMAND ${CMAKE_COMMAND} -DLISTING=${listing} -DTOP=${PROJECT_SOURCE_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  set_tests_properties(Layers.NoIncludeRunsUpALayer PROPERTIES TIMEOUT 60 LABELS layers)
endfunction()

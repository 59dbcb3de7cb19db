# The host tier checks the layout of every C++ file of the tree against .clang-format, with
# clang-format 14: another version lays some lines out otherwise.
function(add_format_check)
  find_program(SETUP_CLANG_FORMAT NAMES clang-format-14 clang-format)
  if(SETUP_CLANG_FORMAT)
    execute_process(COMMAND ${SETUP_CLANG_FORMAT} --version OUTPUT_VARIABLE version)
    if(NOT version MATCHES "version 14\\.")
      set(SETUP_CLANG_FORMAT "")
    endif()
  endif()
  add_test(NAME Format.EveryFileAsClangFormatLaysItOut
           COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${SETUP_CLANG_FORMAT}
                   -DTOP=${PROJECT_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_format.cmake)
  set_tests_properties(Format.EveryFileAsClangFormatLaysItOut PROPERTIES TIMEOUT 120
                       LABELS format)
endfunction()

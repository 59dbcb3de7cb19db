# cmake -DCLANG_FORMAT=<clang-format 14> -DTOP=<sources> -DBUILD=<build> -P check_format.cmake
# Fails naming every C++ file of the tree that clang-format, with the tree's .clang-format,
# would change. Build folders are left out.
cmake_minimum_required(VERSION 3.25)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format 14 was not found when the build was configured: "
                      "tools/setup-machine.sh installs it (clang-format-14)")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${TOP}/*.cpp ${TOP}/*.h)
list(FILTER files EXCLUDE REGEX "^(${TOP}/build|${TOP}/out|${BUILD})/")
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run -Werror ${files}
                WORKING_DIRECTORY ${TOP} TIMEOUT 120
                RESULT_VARIABLE failed ERROR_VARIABLE said OUTPUT_QUIET)
if(failed)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" offenders "${said}")
  list(TRANSFORM offenders REPLACE ":[0-9]+:[0-9]+: error: .*" "")
  list(TRANSFORM offenders REPLACE "^${TOP}/" "")
  list(REMOVE_DUPLICATES offenders)
  if(NOT offenders)
    message(FATAL_ERROR "${CLANG_FORMAT} failed on the tree's files:\n${said}")
  endif()
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "Off the format of .clang-format (clang-format -i FILE lays one out):\n"
                      "  ${listed}")
endif()
message(STATUS "${count} C++ files, all as .clang-format lays them out")

#!/usr/bin/env bash
# The layer check on a small tree of the core's libraries, each in its folder, as
# cmake/layers.cmake ranks them: one source of each case includes one header of another
# library. The check must name every include that runs up or sideways, and none of the others.
#   layer_check_test.sh RULES_FOLDER CXX_COMPILER WORK_FOLDER
set -euo pipefail
rules=$1 cxx=$2 work=$3
tree=$work/tree build=$work/build
rm -rf "$work"
mkdir -p "$tree"

# The includer's library and folder, the included library and folder, and what the check says
# of the include ("" for one that it lets through).
cases=(
  "common common game_record gamedata above"
  "car_catalogue catalogue install_rules rules above"
  "mod_ini package config_format config beside"
  "game_record gamedata mod_ini package beside"
  "install_rules rules game_record gamedata"
  "mod_ini package car_catalogue catalogue"
  "config_format config common common"
)

declare -A folder_of sources_of
add_file() { # library folder file text
  folder_of[$1]=$2
  sources_of[$1]+=" $2/$3"
  mkdir -p "$tree/$2"
  printf '%s\n' "$4" >"$tree/$2/$3"
}
for c in "${cases[@]}"; do
  read -r from from_folder to to_folder _ <<<"$c"
  for library in "$from:$from_folder" "$to:$to_folder"; do
    name=${library%%:*} folder=${library#*:}
    if [ -z "${folder_of[$name]:-}" ]; then
      add_file "$name" "$folder" "$name.h" "#pragma once"
      add_file "$name" "$folder" "$name.cpp" "#include \"$folder/$name.h\""
    fi
  done
done
index=0
for c in "${cases[@]}"; do
  read -r from from_folder to to_folder _ <<<"$c"
  index=$((index + 1))
  add_file "$from" "$from_folder" "case$index.cpp" "#include \"$to_folder/$to.h\""
done
# A file of one library in another's folder: the folder would hold two layers' pieces.
add_file mod_ini config stray.cpp "#include \"package/mod_ini.h\""

{
  echo "cmake_minimum_required(VERSION 3.25)"
  echo "project(layer_fixture CXX)"
  echo "include($rules/layers.cmake)"
  echo "enable_testing()"
  for library in "${!sources_of[@]}"; do
    echo "add_library($library STATIC${sources_of[$library]})"
    echo "target_include_directories($library PUBLIC \${PROJECT_SOURCE_DIR})"
  done
  echo "add_layer_check()"
} >"$tree/CMakeLists.txt"

cmake -S "$tree" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  exit 1
}
status=0
ctest --test-dir "$build" -R '^Layers\.NoIncludeRunsUpALayer$' --output-on-failure \
  >"$work/check.log" 2>&1 || status=$?
# The check's messages, each word apart from the next by one space, as CMake wraps them.
said=$(tr -s ' \n' '  ' <"$work/check.log")

failures=0
fail() { echo "$*" >&2; failures=$((failures + 1)); }
index=0
expected=0
for c in "${cases[@]}"; do
  read -r from from_folder to to_folder fault <<<"$c"
  index=$((index + 1))
  who="$from_folder/case$index.cpp (layer core: $from)"
  what="$to_folder/$to.h (layer core: $to)"
  if [ -n "$fault" ]; then
    expected=$((expected + 1))
    [[ $said == *"$who includes $what, which lies $fault it"* ]] ||
      fail "the check did not say that $who includes $what, which lies $fault it"
  else
    [[ $said != *"$who"* ]] || fail "the check refused $who, which includes $what"
  fi
done
[[ $said == *"config/ holds files of two libraries, config_format and mod_ini"* ]] ||
  fail "the check did not refuse config/, which holds files of config_format and mod_ini"
[ "$status" -ne 0 ] || fail "the check passed"
[[ $said == *"$expected include(s) against cmake/layers.cmake"* ]] ||
  fail "the check did not count $expected faults"
if [ "$failures" -ne 0 ]; then
  cat "$work/check.log" >&2
  exit 1
fi
echo "the layer check refused the $expected includes up or beside and the folder of two libraries, and let the others through"

#!/bin/sh
# list_includes.sh DIRECTORY OUT TOP BUILD COMPILER ARGUMENTS...
# Preprocesses one source as its compile command would, from DIRECTORY, and writes to
# OUT.includes one line for each #include that a file of TOP (outside BUILD) holds in the
# code that was compiled:
#   opened<TAB>includer<TAB>header       the compiler opened the header
#   skipped<TAB>includer<TAB>spelling    it had opened that header already, or it is guarded
# The compiler's messages go to OUT.said, its exit status to OUT.status.
cd "$1" || exit 1
out=$2
top=$3
build=$4
shift 4
{
  "$@" -E -dI -o -
  echo $? >"$out.status"
} 2>"$out.said" | awk -v top="$top/" -v build="$build/" '
  function ours(path) {
    return index(path, top) == 1 && index(path, build) != 1
  }
  function settle() {
    if (pending != "")
      print "skipped\t" includer "\t" pending
    pending = ""
  }
  /^# [0-9]+ "/ {
    path = $0
    sub(/^# [0-9]+ "/, "", path)
    flags = path
    sub(/".*$/, "", path)
    sub(/^[^"]*"/, "", flags)
    if (pending != "") {
      if (flags ~ /^ 1( |$)/) {
        print "opened\t" includer "\t" path
        pending = ""
      } else if (path != includer || flags != "") {
        settle()
      }
    }
    current = path
    next
  }
  /^#[ \t]*include/ {
    settle()
    if (ours(current)) {
      spelling = $0
      sub(/^#[ \t]*include[ \t]*/, "", spelling)
      sub(/[ \t]*\/\*.*$/, "", spelling)
      pending = spelling
      includer = current
    }
  }
  END { settle() }
' >"$out.includes"

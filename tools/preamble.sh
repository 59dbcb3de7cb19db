# The start of every script that builds: sourced first, it sets $top to the checkout and
# $build_root to the folder of its builds (build-root.sh), and installs what the builds need
# where it is missing (setup-machine.sh, which says what it found).
#   source "$(dirname "$0")/preamble.sh"
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=$("$top/tools/build-root.sh")
"$top/tools/setup-machine.sh"

# Sourced by the tests of the tree checks: a scratch tree that a test plants
# files in, and a run of the check on it against the exit status and output
# expected. The test sets `check` (an array: the command, to which the tree
# is given as the last argument) before calling expect.
tree=$(mktemp -d "${TMPDIR:-/tmp}/orvida-planted-tree-XXXXXX")
trap 'rm -rf "$tree"' EXIT
status=0

put() {  # put <path> <line>...
  mkdir -p "$tree/$(dirname "$1")"
  local f="$tree/$1"; shift
  printf '%s\n' "$@" > "$f"
}
expect() {  # expect <what> <exit status> <output pattern>
  local out code
  out=$("${check[@]}" "$tree" 2>&1); code=$?
  if [ "$code" -ne "$2" ] || ! grep -qE -- "$3" <<<"$out"; then
    echo "FAIL: $1 (exit $code)"; echo "$out"; status=1
  else
    echo "ok: $1"
  fi
}

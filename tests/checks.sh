# Sourced by the shell tests: counted checks and the closing verdict.
failures=0
passes=0

check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# Says the counts; the script's status is whether every check passed.
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

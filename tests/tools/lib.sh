# Helpers shared by the tool tests; sourced by each script before it changes directory.
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# expect CODE COMMAND...: runs the command, checks its exit code, keeps its stderr in err.txt
# (a pipe, never a terminal), with nothing on its standard input.
expect() {
    local want=$1
    shift
    "$@" 2>err.txt </dev/null
    local got=$?
    [ "$got" -eq "$want" ] || fail "$* exited $got, expected $want ($(cat err.txt))"
}

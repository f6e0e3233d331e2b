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

# install_into DIR: installs the build ($build) under DIR/prefix; a failed install ends the script.
install_into() {
    cmake --install "$build" --prefix "$1/prefix" >"$1/install.log" 2>&1 ||
        { cat "$1/install.log"; echo "FAIL: cmake --install" >&2; exit 1; }
}

#!/bin/sh
# Usage: wine_server.sh prepare|start WINE...
#        wine_server.sh run WINE PROGRAM ARGUMENTS...
#        wine_server.sh stop
# The build's own wine prefix ($WINEPREFIX), made once and whole before any program runs in
# it, and one wine server kept running on it for the whole test run: each test's program
# then starts quickly and releases its output as soon as it ends.
#
# Making a prefix takes minutes on a busy machine, more where 32-bit code runs under qemu,
# and goes on after the program whose start made it has ended. A program started meanwhile
# waits for it, and a server ended under it leaves a prefix half made. So `prepare` makes
# the prefix, one caller at a time, and waits until everything wine started for it has
# ended; `run` prepares, then runs the program (ctest's emulator runs the test programs,
# and lists their tests, this way); `start` prepares, then starts the server that stays.
set -eu
action=$1
shift

prepare() {
  mkdir -p "$WINEPREFIX" "$TMPDIR"
  made="$WINEPREFIX/made-whole"
  [ -e "$made" ] && return
  (
    flock 9
    if [ ! -e "$made" ]; then
      log="$TMPDIR/prefix.log"
      if ! "$@" wineboot -i </dev/null >"$log" 2>&1 || ! wineserver -w; then
        echo "wine could not make its prefix, $WINEPREFIX:" >&2
        cat "$log" >&2
        exit 1
      fi
      touch "$made"
    fi
  ) 9>"$WINEPREFIX.lock"
}

case "$action" in
prepare)
  prepare "$@"
  ;;
run)
  # WINE PROGRAM ARGUMENTS...
  prepare "$1"
  exec "$@"
  ;;
start)
  prepare "$@"
  # A server left by listing the tests ends by itself once it is idle.
  wineserver -w
  # Neither the server nor the helpers wineboot starts may hold the test's output open.
  wineserver -p </dev/null >/dev/null 2>&1
  "$@" wineboot -i </dev/null >/dev/null 2>&1
  ;;
stop)
  wineserver -k
  ;;
esac

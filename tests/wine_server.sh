#!/bin/sh
# Usage: wine_server.sh start|stop WINE...
# Keeps one wine server running on the build's own prefix for the whole test run: each
# test's program then starts quickly and releases its output as soon as it ends.
set -eu
action=$1
shift
case "$action" in
start)
  mkdir -p "$WINEPREFIX" "$TMPDIR"
  wineserver -k 2>/dev/null || true  # one left by test discovery would exit under us
  wineserver -w
  # Neither the server nor the helpers wineboot starts may hold the test's output open.
  wineserver -p </dev/null >/dev/null 2>&1
  "$@" wineboot -i </dev/null >/dev/null 2>&1
  ;;
stop)
  wineserver -k
  ;;
esac

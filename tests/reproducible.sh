#!/bin/sh
# Usage: tests/reproducible.sh PRESET...
# Checks that the packages are reproducible: builds the program and the packages of each
# configure preset once more, from a fresh clone of the last commit in another folder,
# into other build and package folders, later and with another time zone, umask and
# locale, and compares them with those already built in build/PRESET: every package that
# its SHA256SUMS lists, SHA256SUMS itself and the program must be the same bytes. Where
# diffoscope is installed it says what differs. For example:
#   cmake --workflow --preset package && tests/reproducible.sh package
set -eu
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "The work tree has changes that are not committed; the last commit is what is" \
       "built again. Commit them first." >&2
  exit 2
fi
for preset in "$@"; do
  if [ ! -f "build/$preset/packages/SHA256SUMS" ]; then
    echo "No packages in build/$preset/packages: build them first." >&2
    exit 2
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
again="$scratch/velmora-built-again"
git clone --quiet --no-checkout . "$again"
git -C "$again" -c advice.detachedHead=false checkout --quiet "$(git rev-parse HEAD)"

# One line for each file: its SHA-256, size and name, from both builds.
describe() {
  printf '%s %8s  %s\n' "$(sha256sum <"$1" | cut -c1-64)" "$(wc -c <"$1")" "$1"
}

status=0
compare() {
  if [ -f "$2" ] && cmp -s "$1" "$2"; then
    describe "$1"
    describe "$2"
    echo "  the same"
    return
  fi
  status=1
  describe "$1"
  if [ -f "$2" ]; then describe "$2"; else echo "no $2"; fi
  echo "  DIFFERENT"
  if [ -f "$2" ] && command -v diffoscope >/dev/null; then
    diffoscope --text - "$1" "$2" | head -n 200 || true
  fi
}

for preset in "$@"; do
  echo "--- $preset: built again in another folder"
  log="$scratch/$preset.log"
  if ! (cd "$again" && umask 0002 && export TZ=VLM-14 LC_ALL=C.UTF-8 &&
        cmake --preset "$preset" -B "build/$preset-again" -DBUILD_TESTING=OFF &&
        cmake --build "build/$preset-again" -j 2 &&
        cd "build/$preset-again" &&
        cpack --config CPackConfig.cmake -B "$PWD/packages-again") >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  first="build/$preset"
  second="$again/build/$preset-again"
  for name in SHA256SUMS $(cut -d' ' -f3 "$first/packages/SHA256SUMS"); do
    compare "$first/packages/$name" "$second/packages-again/$name"
  done
  for program in Velmora Velmora.exe; do
    if [ -f "$first/$program" ]; then
      compare "$first/$program" "$second/$program"
    fi
  done
done
if [ $status -ne 0 ]; then
  echo "Built twice from the same commit, the files above differ." >&2
fi
exit $status

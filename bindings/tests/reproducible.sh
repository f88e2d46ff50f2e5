#!/bin/sh
# Usage: bindings/tests/reproducible.sh
# Checks that the Python wheel and the npm package are reproducible: builds them once more
# from a fresh clone of the last commit in another folder, later and with another time
# zone, umask and locale, and compares them and their SHA256SUMS with those already built
# by the python and npm workflows (build/python/packages, build/npm/packages).
set -eu
cd "$(dirname "$0")/../.."
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "The work tree has changes that are not committed; the last commit is what is" \
       "built again. Commit them first." >&2
  exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
again="$scratch/velmora-built-again"
git clone --quiet --no-checkout . "$again"
git -C "$again" -c advice.detachedHead=false checkout --quiet "$(git rev-parse HEAD)"

status=0
for preset_target in python:python_wheel npm:npm_package; do
  preset=${preset_target%%:*}
  target=${preset_target#*:}
  if [ ! -f "build/$preset/packages/SHA256SUMS" ]; then
    echo "No packages in build/$preset/packages: run cmake --workflow --preset $preset first." >&2
    exit 2
  fi
  echo "--- $preset: built again in another folder"
  log="$scratch/$preset.log"
  if ! (cd "$again" && umask 0002 && export TZ=VLM-14 LC_ALL=C.UTF-8 &&
        cmake --preset "$preset" -B "build/$preset-again" -DBUILD_TESTING=OFF &&
        cmake --build "build/$preset-again" -j 2 --target "$target") >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  for name in SHA256SUMS $(cut -d' ' -f3 "build/$preset/packages/SHA256SUMS"); do
    first="build/$preset/packages/$name"
    second="$again/build/$preset-again/packages/$name"
    if [ -f "$second" ] && cmp -s "$first" "$second"; then
      echo "the same: $name ($(wc -c <"$first") bytes)"
    else
      status=1
      echo "DIFFERENT: $name"
      if [ -f "$second" ] && command -v diffoscope >/dev/null; then
        diffoscope --text - "$first" "$second" | head -n 100 || true
      fi
    fi
  done
done
exit $status

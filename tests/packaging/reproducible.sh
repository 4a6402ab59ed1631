#!/usr/bin/env bash
# Two clean builds of the same sources, in two folders of different names and
# lengths, one after the other, make the same files byte for byte: the
# shipped ones, that is the stripped Windows program, its .zip and its
# installer (the windows preset's target windows_packages, as
# scripts/windows.sh builds them) and the Debian package (`cpack -G DEB` in
# the program preset's build, the default one without the tests); and
# the two programs that these are made from, with their debug information,
# which therefore names no build folder either. On a difference, diffoscope
# shows where the two files part.
#
# The sources are those of the work tree as they stand (committed, changed and
# new files, without what git ignores), copied without their history: the
# builds date their files by the release date of packaging/changelog.in
# (cmake/Reproducible.cmake).
#
# The builds run JOBS jobs at a time (2 unless told). They are made in a new
# temporary folder that is removed afterwards, or in WORK_DIR, which is kept.
#
# usage: reproducible.sh [JOBS [WORK_DIR]]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
jobs="${1:-2}"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$source_dir/packaging/windows/quellor.nsi.in" ] || fail "no Quellor 3D sources in $source_dir"
command -v diffoscope > /dev/null || fail "no diffoscope (package diffoscope-minimal, scripts/packages/test.txt)"

if [ -n "${2:-}" ]; then
  work="$2"
  mkdir "$work"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/quellor-reproducible.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
# The date of the sources is the builds' own to find, not the caller's.
unset SOURCE_DATE_EPOCH

copy_sources() {
  mkdir "$1"
  if [ -e "$source_dir/.git" ]; then
    # A file deleted but not yet committed is listed and left out.
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard \
      | tar --null --files-from=- --ignore-failed-read -cf - 2> /dev/null) | tar -xf - -C "$1"
  else
    tar -C "$source_dir" --exclude=./build -cf - . | tar -xf - -C "$1"
  fi
}

# The files compared, as the two builds name them.
compared=(build/windows/packaging/windows/Quellor3D/quellor.exe
          "build/windows/quellor-*-windows-x86_64.zip"
          "build/windows/quellor-*-windows-x86_64-setup.exe"
          "build/program/quellor_*.deb"
          build/windows/app/quellor.exe
          build/program/app/quellor)

# Builds in the copy $1 and lists the files to compare, one a line, in $1.files.
build() {
  local copy="$1" started=$SECONDS
  (
    cd "$copy"
    cmake --preset windows
    cmake --build --preset windows-packages -j "$jobs"
    cmake --preset program
    cmake --build --preset program -j "$jobs"
    cd build/program && cpack -G DEB
  ) > "$copy.log" 2>&1 || fail "the build in $copy failed: $(tail -50 "$copy.log")"
  (cd "$copy" && for pattern in "${compared[@]}"; do
     # shellcheck disable=SC2086 # the pattern names a file whose version it does not know
     ls -d $pattern || exit 1
   done) > "$copy.files" || fail "a file is missing from the build in $copy"
  echo "built in $copy: $((SECONDS - started)) s; $(grep -m1 -o 'Date of the sources: .*' "$copy.log")"
}

first="$work/a" second="$work/the-second-copy-of-the-sources"
copy_sources "$first"
copy_sources "$second"
build "$first"
build "$second"

[ "$(cat "$first.files")" = "$(cat "$second.files")" ] \
  || fail "the builds made differently named files: $(cat "$first.files") and $(cat "$second.files")"
differences=0
while read -r file; do
  if cmp -s "$first/$file" "$second/$file"; then
    echo "ok: $file is the same in both builds"
  else
    echo "FAIL: $file differs between the builds:"
    # The report's first screens show where the files part (a binary
    # diffoscope cannot open, such as the installer, it shows as a hex dump
    # of thousands of lines); with a WORK_DIR, both builds stay for more.
    diffoscope --no-progress --text - "$first/$file" "$second/$file" | head -n 150 || true
    differences=$((differences + 1))
  fi
done < "$first.files"
[ "$differences" -eq 0 ] || fail "$differences of the $(wc -l < "$first.files") files differ between two builds of the same sources"
echo "PASS: two builds of the same sources in two folders make the same $(wc -l < "$first.files") files"

#!/usr/bin/env bash
# Proves that README's two commands work on a fresh Debian, as a new user
# meets them: makes a minimal root of the release with debootstrap, from the
# archive that this machine's apt uses; copies the committed checkout in (git
# archive of HEAD, so uncommitted changes are left out); runs
# `bash scripts/run.sh` there until the window is shown on an X server of the
# host; runs `bash scripts/test.sh`; then makes the Debian package, installs it
# with apt and starts the installed program until its window is shown. Last,
# it prints what passed, with the times, the test counts and every skip with
# its reason.
#
# Each command runs as root of a private mount namespace whose root is the
# new one (pivot_root, not chroot, so the tests that mount file systems or
# make namespaces of their own can), with proc, sys and dev mounted and, on
# Debian 13, /tmp on a tmpfs as that release has it. The host's processes,
# files and mounts are left alone; the root is removed at the end unless
# --keep is given. Needs root and the network to the Debian archive; takes
# about an hour for each release on a 2-core machine.
#
# --with PACKAGE installs a Debian package into the root before anything else
# runs, as a user's machine may have it: fonts-liberation2, which most
# desktops have, changes which fonts Wine finds. It may be given more than
# once.
#
# usage: prove-fresh-debian.sh [--keep] [--with PACKAGE]... 12|13|bookworm|trixie
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"
keep="" extra_packages=()
while true; do
  case "${1:-}" in
    --keep) keep=yes; shift ;;
    --with)
      [[ "${2:-}" =~ ^[a-z0-9][a-z0-9.+-]+$ ]] || { echo "$0: --with needs the name of a Debian package" >&2; exit 2; }
      extra_packages+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
case "${1:-}" in
  12|bookworm) release=bookworm number=12 tmpfs_tmp="" ;;
  13|trixie) release=trixie number=13 tmpfs_tmp=yes ;;
  *) echo "usage: $0 [--keep] 12|13|bookworm|trixie" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$0: makes a root and mounts in it: run it as root" >&2; exit 2; }
bash "$checkout/scripts/install-packages.sh" proof

# The archive that this machine's apt uses: the first address of a Debian
# archive (not its security archive) in its sources. Only a plain http or
# https address is taken, so that nothing in the sources can smuggle an option
# into debootstrap's command.
archive="$( (cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
             cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
               | sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p') \
           | grep -E '^https?://[A-Za-z0-9._~:/%-]+/debian/?$' | head -1 || true)"
[ -n "$archive" ] || { echo "$0: no Debian archive in this machine's apt sources" >&2; exit 1; }

work="$(mktemp -d "/var/tmp/quellor-fresh-$release.XXXXXX")"
root="$work/root" logs="$work/logs" artifacts="$work/logs"
mkdir -p "$logs"
# The X server and the wait for a window are the tests' own; the cleanup
# below is this script's.
source "$checkout/tests/support/x11.sh"
xvfb_pid="" job_pgid=""
cleanup() {
  [ -n "$job_pgid" ] && kill -- "-$job_pgid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -z "$keep" ] && [ -d "$root" ]; then rm -rf --one-file-system "$root"; fi
  echo "Logs: $logs"
}
trap cleanup EXIT
say() { echo "[$(date +%T)] $*"; }
results=()
result() { results+=("$*"); say "$*"; }

say "Making a fresh Debian $number ($release) root in $root from $archive"
start=$SECONDS
debootstrap --variant=minbase "$release" "$root" "$archive" > "$logs/debootstrap.log" 2>&1 \
  || { tail -20 "$logs/debootstrap.log"; exit 1; }
result "debootstrap --variant=minbase $release: $((SECONDS - start)) s"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/root/quellor"
git -C "$checkout" archive --format=tar HEAD | tar -x -C "$root/root/quellor"
result "checkout: $(git -C "$checkout" log -1 --format='%h %s' HEAD)"

# An X server of the host, on a display that nothing uses, for the window of
# the program in the root. Its socket is bound into the root; the other
# displays' sockets get empty stand-ins there, so that the tests' own X
# servers choose free displays.
start_xvfb 50 89
display="${DISPLAY#:}"

# Runs a command line in /root/quellor inside the root, as its root user, with
# a clean environment: in_root LOG COMMAND
inside='
set -euo pipefail
root="$1" tmpfs_tmp="$2" display="$3" command="$4"
mount --rbind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
[ -n "$tmpfs_tmp" ] && mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
mkdir -p "$root/tmp/.X11-unix"
chmod 1777 "$root/tmp/.X11-unix"
for socket in /tmp/.X11-unix/X*; do
  [ -e "$socket" ] && touch "$root$socket"
done
mount --bind "/tmp/.X11-unix/X$display" "$root/tmp/.X11-unix/X$display"
cd "$root"
mkdir -p .host
pivot_root . .host
cd /
umount -l /.host
rmdir /.host
exec env -i HOME=/root LANG=C.UTF-8 TERM=dumb DISPLAY=":$display" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c "cd /root/quellor && $command" < /dev/null
'
in_root() {
  unshare --mount --propagation private -- bash -c "$inside" inside "$root" "$tmpfs_tmp" "$display" "$2" > "$1" 2>&1
}
# Starts a command in the root and waits until the window is shown, the
# command ends or the time limit passes; then ends the command. Sets "took" to
# the seconds it waited and returns 0 when the window was shown.
export -f in_root
export inside root tmpfs_tmp display
until_window() {
  local log="$1" command="$2" limit="$3" picture="$4" start=$SECONDS shown=""
  setsid bash -c 'in_root "$0" "$1"' "$log" "$command" &
  job_pgid=$!
  while [ $((SECONDS - start)) -lt "$limit" ] && kill -0 "$job_pgid" 2>/dev/null; do
    if window_shown '^Quellor 3D$'; then shown=yes; break; fi
    sleep 1
  done
  took=$((SECONDS - start))
  if [ -n "$shown" ]; then DISPLAY=":$display" import -window root "$picture" 2>/dev/null || true; fi
  kill -- "-$job_pgid" 2>/dev/null || true
  wait "$job_pgid" 2>/dev/null || true
  job_pgid=""
  [ -n "$shown" ]
}

if [ ${#extra_packages[@]} -gt 0 ]; then
  say "Installing ${extra_packages[*]} into the root (log: $logs/with.log)"
  in_root "$logs/with.log" "apt-get update && apt-get install -y --no-install-recommends ${extra_packages[*]}" \
    || { tail -30 "$logs/with.log"; exit 1; }
  result "installed beforehand: ${extra_packages[*]}"
fi

say "bash scripts/run.sh, with the X server :$display (log: $logs/run.log)"
if until_window "$logs/run.log" "bash scripts/run.sh" 3600 "$logs/run-window.png"; then
  result "PASS bash scripts/run.sh: the window was shown after $took s"
else
  result "FAIL bash scripts/run.sh: no window after $took s"; tail -30 "$logs/run.log"
fi

say "bash scripts/test.sh (log: $logs/test.log)"
start=$SECONDS
if in_root "$logs/test.log" "bash scripts/test.sh"; then
  result "PASS bash scripts/test.sh: $((SECONDS - start)) s"
else
  result "FAIL bash scripts/test.sh: exit status $? after $((SECONDS - start)) s"; tail -60 "$logs/test.log"
fi
while read -r line; do result "  $line"; done < <(grep -E '^(Test project|[0-9]+% tests passed|Total Test time)' "$logs/test.log" \
  | sed 's/^Test project \/root\/quellor\/build\//suite /')
# Each skip with its reason, and how often: a test script's SKIP line, or
# GoogleTest's reason line after "Skipped" (with the tests' scratch folders'
# random names left out).
for suite in default asan fuzz arm64 windows; do
  tests_log="$root/root/quellor/build/$suite/Testing/Temporary/LastTest.log"
  [ -f "$tests_log" ] || continue
  while read -r line; do result "  skip in $suite: $line"; done < <(
    { grep -hE '^SKIP: ' "$tests_log" || true
      grep -hA1 ': Skipped$' "$tests_log" | grep -vE ': Skipped$|^--$' || true; } \
      | sed -E 's#/tmp/quellor-test-[A-Za-z0-9]+#/tmp/quellor-test-…#g' | sort | uniq -c)
done

say "The Debian package, installed with apt, and its program (log: $logs/package.log)"
arch_command='arch="$(dpkg --print-architecture)" && cd build/program && cpack -G DEB && apt-get install -y ./quellor_*_"$arch".deb'
if in_root "$logs/package.log" "$arch_command"; then
  if until_window "$logs/installed.log" "quellor" 60 "$logs/installed-window.png"; then
    result "PASS the package installs with apt and its program showed its window after $took s"
  else
    result "FAIL the installed program showed no window in $took s"; tail -20 "$logs/installed.log"
  fi
else
  result "FAIL the package was not made or not installed"; tail -30 "$logs/package.log"
fi

echo
echo "Debian $number ($release), fresh root:"
printf '  %s\n' "${results[@]}"
! printf '%s\n' "${results[@]}" | grep -q '^FAIL'

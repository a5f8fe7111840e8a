#!/usr/bin/env bash
# Proves that a newcomer's first command works on a fresh Debian 12: bootstraps a minimal system in
# a temporary folder (from the archive this machine's apt uses), adds only git and ca-certificates,
# clones the committed HEAD of this repository into it and runs `./build.sh test` there, then opens
# the game's window under xvfb-run. Everything lives in the temporary folder and goes with it.
#
#   sudo scripts/fresh-check.sh [--jobs N] [--verbose]
#
# --jobs N (or KESTREL_JOBS) caps build and test jobs inside; --verbose streams the whole log.
# Needs root (debootstrap, chroot, mount), debootstrap, and about 5 GB free under $TMPDIR or /var/tmp;
# without them it exits with 3 (cannot run here), apart from 1 for a check that failed.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${KESTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
verbose=0
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) [ $# -ge 2 ] || { echo "fresh-check: --jobs needs a number" >&2; exit 2; }
            jobs=$2; shift 2 ;;
    --verbose) verbose=1; shift ;;
    -h|--help) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "fresh-check: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "fresh-check: the job count must be a whole number above 0, not '$jobs'" >&2
  exit 2
fi
say() { echo "fresh-check: $*"; }
fail() { echo "fresh-check: $*" >&2; exit 1; }
cannot_run() { echo "fresh-check: cannot run here: $*" >&2; exit 3; }

[ "$(id -u)" -eq 0 ] || cannot_run "needs root for debootstrap, chroot and mount: sudo $0"
command -v debootstrap >/dev/null || cannot_run "needs debootstrap: apt-get install debootstrap"
# Without a keyring debootstrap would go on unverified; never bootstrap from unsigned packages.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -s "$keyring" ] || cannot_run "needs Debian's archive keys in $keyring: apt-get install debian-archive-keyring"
head=$(git -C "$repo" rev-parse --verify 'HEAD^{commit}') || fail "$repo has no commit to check"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes in $repo are not part of the check (it clones HEAD $head)"
fi

# "URI SUITE COMPONENTS..." for each deb line or deb822 stanza of the machine's apt sources.
apt_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      line = $i " " $(i + 1)
      for (j = i + 2; j <= NF && $j !~ /^#/; j++) line = line " " $j
      print line
    }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush(  n, m, a, b, u, s) {
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
        n = split(uris, u); m = split(suites, s)
        for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print u[a], s[b], comps
      }
      types = uris = suites = comps = enabled = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[A-Za-z][A-Za-z0-9-]*:/ {
      key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
      if (key == "types") types = val; else if (key == "uris") uris = val
      else if (key == "suites") suites = val; else if (key == "components") comps = val
      else if (key == "enabled") enabled = tolower(val)
    }
    END { flush() }' "$f"
  done
}
# Only Debian 12's own suites: other vendors' sources would need their keys inside.
sources=$(apt_sources | awk '$2 ~ /^bookworm(-updates|-security)?$/ && !seen[$1 " " $2]++')
mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || cannot_run "found no Debian 12 (bookworm) archive in /etc/apt/sources.list or /etc/apt/sources.list.d/"

parent=${TMPDIR:-/var/tmp}
[ -d "$parent" ] || cannot_run "no folder $parent to bootstrap in (set TMPDIR)"
free_kb=$(df -Pk "$parent" | awk 'NR == 2 { print $4 }')
[ "$free_kb" -ge $((5 * 1024 * 1024)) ] ||
  cannot_run "needs about 5 GB free in $parent, has $((free_kb / 1024)) MB"

start=$(date +%s)
tmp=$(realpath "$(mktemp -d "$parent/kestrel-fresh.XXXXXX")")
root=$tmp/root
log=$tmp/fresh-check.log
mounts=()     # what this script mounted, in order
child=""      # the running step's process group
tail_pid=""
phase="setting up"
step_status=""

# Stops whatever still runs in the chroot; its processes are ours, found by their root folder.
stop_chroot_processes() {
  local sig p pids
  for sig in TERM KILL; do
    pids=()
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
    done
    [ ${#pids[@]} -eq 0 ] && return 0
    kill "-$sig" "${pids[@]}" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 "${pids[@]}" 2>/dev/null || return 0
      sleep 0.5
    done
  done
}

# Mount points under the temporary folder, deepest first (what we or debootstrap left mounted).
mounts_left() {
  awk -v dir="$tmp/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

cleanup() {
  local status=$? i m
  # Cleaning up is not to be cut short: a second Ctrl-C would leave mounts behind.
  trap - EXIT
  trap '' INT TERM HUP
  set +e
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
    kill -TERM -- "-$child" 2>/dev/null
    for i in $(seq 20); do kill -0 "$child" 2>/dev/null || break; sleep 0.5; done
    kill -KILL -- "-$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  [ -d "$root" ] && stop_chroot_processes
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" ||
      echo "fresh-check: could not unmount ${mounts[i]}" >&2
  done
  for m in $(mounts_left); do
    umount "$m" 2>/dev/null || umount -l "$m" || echo "fresh-check: could not unmount $m" >&2
  done
  [ -n "$tail_pid" ] && kill "$tail_pid" 2>/dev/null
  if [ "$status" -ne 0 ] && [ -s "$log" ] && [ "$verbose" -eq 0 ]; then
    echo "fresh-check: the log's last lines:" >&2
    tail -n 80 "$log" >&2
  fi
  if [ -n "$(mounts_left)" ]; then
    echo "fresh-check: something is still mounted under $tmp; left it in place" >&2
  else
    rm -rf --one-file-system "$tmp"
  fi
  local total=$(($(date +%s) - start))
  if [ "$status" -eq 0 ]; then
    say "passed in ${total} s ($((total / 60)) min $((total % 60)) s)"
  elif [ "$status" -ge 129 ] && [ "$status" -le 143 ]; then
    echo "fresh-check: stopped by a signal while $phase, after ${total} s; cleaned up" >&2
  else
    echo "fresh-check: FAILED while $phase (exit ${step_status:-$status}) after ${total} s" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A step runs in a process group of its own, so a signal reaches the script at once and the
# cleanup can stop the whole step.
step() {  # description command...
  phase=$1
  shift
  local t0 status=0
  t0=$(date +%s)
  say "$phase..."
  echo "=== $phase" >>"$log"
  setsid "$@" </dev/null >>"$log" 2>&1 &
  child=$!
  wait "$child" || status=$?
  child=""
  # 1 for any failed step: 3 stays "cannot run here"
  [ "$status" -eq 0 ] || { step_status=$status; exit 1; }
  say "  done in $(($(date +%s) - t0)) s"
}

mount_in_root() {  # type target options
  mkdir -p "$root$2"
  mount -t "$1" -o "$3" "$1" "$root$2"
  mounts+=("$root$2")
}

# A command in the chroot with a clean environment, as on a freshly logged-in root shell.
in_root=(chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin KESTREL_JOBS="$jobs"
  /bin/bash -c)

: >"$log"
if [ "$verbose" -eq 1 ]; then
  tail -n +1 -f "$log" &
  tail_pid=$!
fi
say "Debian 12 from $mirror into $tmp, HEAD $head, $jobs jobs"

step "bootstrapping a minimal Debian 12" \
  debootstrap --variant=minbase --keyring="$keyring" bookworm "$root" "$mirror"

# The same suites the machine uses (updates and security included), and its name resolution.
awk '{ print "deb", $0 }' <<<"$sources" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in_root proc /proc nosuid,nodev,noexec
mount_in_root sysfs /sys ro,nosuid,nodev,noexec
mount_in_root devpts /dev/pts newinstance,ptmxmode=0666,mode=0620,gid=5
mount_in_root tmpfs /dev/shm nosuid,nodev,mode=1777

step "adding git and ca-certificates" "${in_root[@]}" \
  'apt-get update -qq && apt-get install -y -qq --no-install-recommends git ca-certificates'

# A local clone of the commit under test; no hard links into this repository.
# shellcheck disable=SC2016  # expanded by the inner shell
step "cloning HEAD into the fresh system" bash -c '
  git clone --quiet --no-hardlinks --no-checkout "$1" "$2" &&
  git -C "$2" checkout --quiet --detach "$3"' _ "$repo" "$root/root/kestrel" "$head"

step "running ./build.sh test" "${in_root[@]}" 'cd /root/kestrel && ./build.sh test'
# ctest's closing lines, as the suite printed them inside.
grep -E '^[0-9]+% tests passed|^Total Test time' "$log" | tail -n 2 || true

# What play needs beyond the tests: the game's own window on an X display, and headless play.
step "playing in a window under xvfb-run, then headless" "${in_root[@]}" '
  cd /root/kestrel &&
  xvfb-run -a ./build/dev/app/kestrel --frames 120 --screenshot /tmp/window.png &&
  test -s /tmp/window.png &&
  ./build/dev/app/kestrel --headless --frames 120'
phase="finishing"

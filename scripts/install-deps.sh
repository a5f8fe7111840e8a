#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and play need, with nothing else
# assumed on the machine (apt runs with --no-install-recommends). Quiet and quick when all is there.
# scripts/fresh-check.sh proves this list on a freshly bootstrapped system.
set -euo pipefail

# libopengl-dev: cmake's OpenGL component needs libOpenGL.so, which libgl-dev does not pull in.
# xauth: xvfb-run needs it, and xvfb only recommends it.
packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libopengl-dev libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libepoxy-dev
  libstb-dev libbullet-dev librecast-dev fonts-dejavu-core libfmt-dev nlohmann-json3-dev
  libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing (as root),
# or names them when it cannot.
set -euo pipefail
need=(cmake ninja-build g++ clang clang-tidy pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux
      libclang-rt-14-dev groff-base man-db dpkg-dev lintian python3)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing Debian packages; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

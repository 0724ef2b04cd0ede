#!/usr/bin/env bash
# Installs from Debian's packages what a step needs:
#   setup.sh build   what building and installing needs (scripts/packages/build.list)
#   setup.sh test    that and what the tests, benchmarks and the Windows build need
#                    (scripts/packages/test.list as well); the default
# Idempotent: does nothing (and asks no registry) when every package is already there.
# Otherwise it needs root, and shows apt's own progress while it installs.
set -euo pipefail

lists="$(cd "$(dirname "$0")" && pwd)/packages"
case "${1:-test}" in
  build) files=("$lists/build.list") ;;
  test) files=("$lists/build.list" "$lists/test.list") ;;
  *) echo "usage: setup.sh [build|test]" >&2; exit 2 ;;
esac

packages=()
for file in "${files[@]}"; do
  while read -r line; do
    line="${line%%#*}"
    for word in $line; do packages+=("$word"); done
  done <"$file"
done

# A package of a foreign architecture (wine32:i386) needs that architecture first.
architectures=()
for p in "${packages[@]}"; do
  [[ "$p" == *:* ]] || continue
  arch="${p##*:}"
  dpkg --print-foreign-architectures | grep -qx "$arch" || architectures+=("$arch")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ] && [ ${#architectures[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root (sudo make setup$([ "${1:-test}" = build ] && echo -build)):" >&2
  echo "  ${missing[*]}" >&2
  exit 1
fi

for arch in $(printf '%s\n' "${architectures[@]}" | sort -u); do
  echo "setup: adding Debian's $arch architecture" >&2
  dpkg --add-architecture "$arch"
done
echo "setup: installing ${#missing[@]} packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"

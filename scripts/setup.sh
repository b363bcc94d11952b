#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing, packaging and benchmarking
# Dovra need.
# Only what is missing is installed, so a second run costs a few dpkg and apt-cache queries.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libblkid-dev zlib1g-dev
  zip unzip rsync dosfstools fusefat
  xvfb xauth fonts-dejavu-core dbus-daemon
  python3 time tzdata
  clang
  desktop-file-utils appstream dpkg-dev lintian
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# N of the clang-N that the `clang` package stands for on this release (Debian 12: 14,
# Debian 13: 19), as installed, else as apt would install it; empty when unknown.
clang_version() {
  local depends
  if installed clang; then
    depends="$(dpkg-query -W -f='${Depends}' clang)"
  else
    depends="$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: *//p' | tr '\n' ',')"
  fi
  grep -oE '(^|[ ,])clang-[0-9]+' <<<"$depends" | grep -oE '[0-9]+' | head -n1 || true
}

# The sanitizer and libFuzzer runtimes of that clang: libclang-rt-N-dev where the release
# has it. Releases before the split (Debian 11, clang 11) ship them in libclang-common-N-dev,
# which clang-N depends on: nothing more to install there.
clang_runtime_package() {
  local n
  n="$(clang_version)"
  [ -n "$n" ] || return 0
  if installed "libclang-rt-$n-dev" || apt-cache show "libclang-rt-$n-dev" >/dev/null 2>&1; then
    echo "libclang-rt-$n-dev"
  fi
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

updated=false
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update -qq
  updated=true
fi
runtime="$(clang_runtime_package)"
if [ -n "$runtime" ] && ! installed "$runtime"; then
  missing+=("$runtime")
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $updated || as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

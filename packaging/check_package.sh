#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package, then checks what
# each holds: the program, the desktop entry, the metainfo and the icons, nothing else; the
# package's dependencies; and that the unpacked program starts. Changes nothing on the
# machine: everything happens below a temporary folder.
#   check_package.sh <build folder> <version>
set -euo pipefail
build="$1"
version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected_files() {  # the files below a prefix, one per line, sorted
  local prefix="$1"
  printf '%s\n' \
    "$prefix/bin/dovra" \
    "$prefix/share/applications/org.dovra.Dovra.desktop" \
    "$prefix/share/icons/hicolor/128x128/apps/org.dovra.Dovra.png" \
    "$prefix/share/icons/hicolor/256x256/apps/org.dovra.Dovra.png" \
    "$prefix/share/icons/hicolor/48x48/apps/org.dovra.Dovra.png" \
    "$prefix/share/icons/hicolor/scalable/apps/org.dovra.Dovra.svg" \
    "$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" | LC_ALL=C sort
}

check_tree() {  # <root> <prefix>: the files below root are exactly those of prefix
  local root="$1" prefix="$2"
  local found
  found="$(cd "$root" && find . -type f -o -type l | sed 's|^\./|/|' | LC_ALL=C sort)"
  [ "$found" = "$(expected_files "$prefix")" ] ||
    fail "files below $root differ:"$'\n'"$(diff <(expected_files "$prefix") <(echo "$found"))"
  for side in 48 128 256; do
    png_size_is "$root$prefix/share/icons/hicolor/${side}x${side}/apps/org.dovra.Dovra.png" "$side"
  done
  desktop-file-validate "$root$prefix/share/applications/org.dovra.Dovra.desktop"
  appstreamcli validate --no-net "$root$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" >/dev/null
  grep -q "<release version=\"$version\"" "$root$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" ||
    fail "the metainfo names no release $version"
  QT_QPA_PLATFORM=offscreen "$root$prefix/bin/dovra" --version | grep -qx "Dovra $version" ||
    fail "$prefix/bin/dovra --version does not say Dovra $version"
}

png_size_is() {  # <png> <side>: width and height from the PNG header (big-endian, at 16 and 20)
  local w h
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$1")
  [ "$w" = "$2" ] && [ "$h" = "$2" ] || fail "$1 is ${w}x${h}, not $2x$2"
}

# cmake --install into a prefix of our own.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" ""

# The Debian package, unpacked into a scratch root.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb="$(ls "$scratch"/deb/dovra_"$version"*.deb)"
dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root" "/usr"
depends="$(dpkg-deb -f "$deb" Depends)"
for package in zip unzip rsync libqt6widgets6 libblkid1; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
echo "ok: $(basename "$deb"), Depends: $depends"

#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package, then checks what
# each holds: the program, the desktop entry, the metainfo, the icons, the man page, the
# copyright and the changelog (and in the package lintian's overrides), nothing else; that
# each names this version and the licence; the package's dependencies; that lintian finds
# no error and no warning; that the packaged program has the hardening it was built with;
# and that the unpacked program starts. Changes nothing on the
# machine: everything happens below a temporary folder.
#   check_package.sh <build folder> <version> [hardening]
# The hardening the program must show, as a list: relro, bindnow, stackprotector, fortify.
set -euo pipefail
build="$1"
version="$2"
hardening="${3:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected_files() {  # <prefix> [extra file]...: the files below a prefix, one per line, sorted
  local prefix="$1"
  shift
  printf '%s\n' "$@" \
    "$prefix/bin/dovra" \
    "$prefix/share/applications/org.dovra.Dovra.desktop" \
    "$prefix/share/doc/dovra/changelog.gz" \
    "$prefix/share/doc/dovra/copyright" \
    "$prefix/share/man/man1/dovra.1.gz" \
    "$prefix/share/icons/hicolor/128x128/apps/org.dovra.Dovra.png" \
    "$prefix/share/icons/hicolor/256x256/apps/org.dovra.Dovra.png" \
    "$prefix/share/icons/hicolor/48x48/apps/org.dovra.Dovra.png" \
    "$prefix/share/icons/hicolor/scalable/apps/org.dovra.Dovra.svg" \
    "$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" | LC_ALL=C sort
}

check_tree() {  # <root> <prefix> [extra file]...: the files below root are exactly those of prefix
  local root="$1" prefix="$2"
  shift 2
  local found
  found="$(cd "$root" && find . -type f -o -type l | sed 's|^\./|/|' | LC_ALL=C sort)"
  [ "$found" = "$(expected_files "$prefix" "$@")" ] ||
    fail "files below $root differ:"$'\n'"$(diff <(expected_files "$prefix" "$@") <(echo "$found"))"
  for side in 48 128 256; do
    png_size_is "$root$prefix/share/icons/hicolor/${side}x${side}/apps/org.dovra.Dovra.png" "$side"
  done
  desktop-file-validate "$root$prefix/share/applications/org.dovra.Dovra.desktop"
  appstreamcli validate --no-net "$root$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" >/dev/null
  grep -q "<release version=\"$version\"" "$root$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" ||
    fail "the metainfo names no release $version"
  grep -qx '  <project_license>GPL-3.0-or-later</project_license>' "$root$prefix/share/metainfo/org.dovra.Dovra.metainfo.xml" ||
    fail "the metainfo names no GPL-3.0-or-later licence"
  grep -qx 'MimeType=inode/directory;' "$root$prefix/share/applications/org.dovra.Dovra.desktop" ||
    fail "the desktop entry does not offer Dovra for folders"
  local changelog_top
  changelog_top="$(zcat "$root$prefix/share/doc/dovra/changelog.gz" | sed -n 1p)"
  [ "$changelog_top" = "dovra ($version) unstable; urgency=medium" ] ||
    fail "the changelog's last entry is not $version: $changelog_top"
  grep -q "^\.TH DOVRA 1 .* \"Dovra $version\"" <(zcat "$root$prefix/share/man/man1/dovra.1.gz") ||
    fail "the man page is not that of Dovra $version"
  grep -qx 'License: GPL-3.0-or-later' "$root$prefix/share/doc/dovra/copyright" ||
    fail "the copyright file names no GPL-3.0-or-later licence"
  QT_QPA_PLATFORM=offscreen "$root$prefix/bin/dovra" --version | grep -qx "Dovra $version" ||
    fail "$prefix/bin/dovra --version does not say Dovra $version"
}

check_hardening() {  # <program>: it shows every feature named in $hardening (read through
  # <(...): a grep -q that stops early must not fail the check as a broken pipe would)
  local program="$1" feature
  for feature in ${hardening//;/ }; do
    case "$feature" in
      relro) grep -q GNU_RELRO <(readelf -lW "$program") ;;
      bindnow) grep -qE 'BIND_NOW|Flags:.* NOW' <(readelf -dW "$program") ;;
      stackprotector) grep -q ' U __stack_chk_fail' <(nm -D "$program") ;;
      fortify) grep -qE ' U __[a-z]+_chk@' <(nm -D "$program") ;;
      *) fail "unknown hardening feature $feature" ;;
    esac || fail "$program is built without $feature"
  done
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
check_tree "$scratch/root" "/usr" "/usr/share/lintian/overrides/dovra"
check_hardening "$scratch/root/usr/bin/dovra"
depends="$(dpkg-deb -f "$deb" Depends)"
for package in zip unzip rsync libqt6widgets6 libblkid1; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# Lintian's remark on running as root is no finding; its informational tags are shown.
if ! lintian --fail-on error,warning -I --pedantic "$deb" >"$scratch/lintian.log" 2>&1; then
  grep -v '^running with root privileges' "$scratch/lintian.log" >&2
  fail "lintian finds errors or warnings in $(basename "$deb") (above)"
fi
grep -v '^running with root privileges' "$scratch/lintian.log" || true
echo "ok: $(basename "$deb"), Depends: $depends"

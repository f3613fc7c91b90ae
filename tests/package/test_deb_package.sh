#!/usr/bin/env bash
# Builds the Debian package from a built tree with CPack and checks it from the outside: its
# control fields, that every installed file is in it, that the desktop entry, the metainfo and
# the man pages pass their validators, that the packaged converter runs, and that lintian
# reports no error. Exits 77 (skipped) when a packaging tool is missing.
#   test_deb_package.sh BUILD_DIR CPACK
set -euo pipefail

build=$1
cpack=$2

missing=()
for tool in dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file lintian desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "SKIP: the package test needs ${missing[*]} (packages dpkg-dev, file, lintian," \
       "desktop-file-utils, appstream, man-db; bash scripts/bootstrap test installs them)"
  exit 77
fi

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPack stages and writes into its own folder, so this test and a package build by hand in
# the build folder do not meet.
(cd "$build" && "$cpack" -G DEB -B "$work/out") > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/pictavor_${version}_amd64.deb
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }
echo "built $(basename "$deb"), $(stat -c %s "$deb") bytes"

# --- Control fields ---
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pictavor ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
# What dpkg-shlibdeps finds for the program (Qt, libjpeg) and the converter (LibRaw, libspng,
# libtiff), the libtiff of the embedded splitter, and the window's font.
for package in 'libqt6widgets6' 'libqt6gui6' 'libqt6core6' 'libjpeg62-turbo' 'libraw[0-9]+' 'libspng[0-9]+' \
               'libtiff[0-9]+' 'fonts-liberation'; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
# Nothing that only the tests or the benchmarks use.
for package in imagemagick libvips-tools libwmf-bin xvfb xauth; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" && fail "Depends names the test-only $package"
done
changelog_version=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "packaging/changelog's newest entry is $changelog_version, the project is $version"

# --- Files ---
dpkg-deb --contents "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' > "$work/contents"
expect() {
  grep -qxF "$1" "$work/contents" || fail "the package lacks $1"
}
expect "./usr/lib/pictavor/pictavor"
expect "./usr/lib/pictavor/x/o.cjs"
expect "./usr/lib/pictavor/HAND-M.CUR"
expect "./usr/lib/pictavor/drag.ico"
for sample in "$source_dir"/resources/Samples/*; do
  expect "./usr/lib/pictavor/Samples/$(basename "$sample")"
done
expect "./usr/bin/pictavor -> ../lib/pictavor/pictavor"
expect "./usr/bin/pictavor-converter"
expect "./usr/share/man/man1/pictavor.1.gz"
expect "./usr/share/man/man1/pictavor-converter.1.gz"
expect "./usr/share/applications/org.pictavor.Pictavor.desktop"
expect "./usr/share/metainfo/org.pictavor.Pictavor.metainfo.xml"
for size in 48 64 128 256; do
  expect "./usr/share/icons/hicolor/${size}x${size}/apps/pictavor.png"
done
expect "./usr/share/doc/pictavor/copyright"
expect "./usr/share/doc/pictavor/changelog.gz"

root=$work/root
dpkg-deb -x "$deb" "$root"
for size in 48 64 128 256; do
  file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/pictavor.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}px icon is $(file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/pictavor.png")"
done
[ "$(readlink -f "$root/usr/bin/pictavor")" = "$root/usr/lib/pictavor/pictavor" ] || fail "/usr/bin/pictavor leads elsewhere"
file -b "$root/usr/lib/pictavor/pictavor" | grep -q "not stripped" && fail "the program is not stripped"

# --- Validators ---
desktop-file-validate "$root/usr/share/applications/org.pictavor.Pictavor.desktop" || fail "desktop-file-validate"
grep -q '^Exec=pictavor %F$' "$root/usr/share/applications/org.pictavor.Pictavor.desktop" || fail "Exec is not 'pictavor %F'"
grep -q '^MimeType=.*image/png;' "$root/usr/share/applications/org.pictavor.Pictavor.desktop" || fail "no MimeType"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.pictavor.Pictavor.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.pictavor.Pictavor.metainfo.xml" ||
  fail "the metainfo has no release $version"
for page in pictavor pictavor-converter; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# --- The packaged converter works on its own ---
converter=$root/usr/bin/pictavor-converter
"$converter" --version | grep -qx "pictavor-converter $version" || fail "pictavor-converter --version"
"$converter" -q 80 -o "$work/lake.jpg" "$root/usr/lib/pictavor/Samples/lake.png" || fail "pictavor-converter on lake.png"
file -b "$work/lake.jpg" 2>/dev/null | grep -q "JPEG image data" || fail "no JPEG from pictavor-converter"

# --- lintian: no error; warnings and information are listed for the reader ---
lintian --display-info --fail-on error "$deb" > "$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log"; fail "lintian reports errors"; }
if [ -s "$work/lintian.log" ]; then
  echo "lintian:"
  sed 's/^/  /' "$work/lintian.log"
else
  echo "lintian: nothing to report"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"

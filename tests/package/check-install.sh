#!/usr/bin/env bash
# Installs a build into a temporary prefix, checks what a desktop looks for there (menu entry,
# AppStream entry, icons), starts the installed game, then removes the files listed in the install
# manifest, as `make uninstall` does, and checks that nothing is left behind.
# Usage: check-install.sh BUILD_DIR COMPONENT
set -euo pipefail
build=$(cd "$1" && pwd)
component=$2
work=$(mktemp -d)
manifest="$build/install_manifest_$component.txt"
cleanup() { rm -rf "$work" "$manifest"; }
trap cleanup EXIT
prefix="$work/prefix"
fail() { echo "check-install: $*" >&2; exit 1; }

# A component install writes its own manifest, leaving the user's install_manifest.txt alone.
cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null

expected=(
  bin/frostvel
  share/applications/frostvel.desktop
  share/metainfo/org.frostvel.Frostvel.metainfo.xml
  share/icons/hicolor/scalable/apps/frostvel.svg
  share/doc/frostvel/README.md
  share/doc/frostvel/copyright
  share/doc/frostvel/changelog.gz
  share/man/man6/frostvel.6.gz
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/frostvel.png")
done
for f in "${expected[@]}"; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/frostvel" ] || fail "bin/frostvel is not executable"

for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/frostvel.png"
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "${size}x${size} icon is not a $size x $size PNG: $(file -b "$png")"
done

desktop="$prefix/share/applications/frostvel.desktop"
metainfo="$prefix/share/metainfo/org.frostvel.Frostvel.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects frostvel.desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli rejects the metainfo file"; }

field() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(field Exec | cut -d' ' -f1)" = frostvel ] || fail "Exec does not start the installed binary"
[ "$(field Icon)" = frostvel ] || fail "Icon does not name the installed icon"
grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "Categories is not Game;ArcadeGame;"
for key in Name Comment Keywords; do
  [ -n "$(field "$key")" ] || fail "no $key in frostvel.desktop"
done
grep -q '<launchable type="desktop-id">frostvel.desktop</launchable>' "$metainfo" ||
  fail "the metainfo file does not launch frostvel.desktop"

# The installed program starts and keeps running; starting it does not create the settings file.
set +e
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/frostvel" \
  >"$work/run.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || { cat "$work/run.log" >&2; fail "the installed frostvel ended early (exit $rc)"; }
[ ! -e "$work/config/Frostvel.INI" ] || fail "starting the game created the settings file"

# What `make uninstall` does with the manifest.
[ -s "$manifest" ] || fail "no install manifest"
xargs -d '\n' rm -f <"$manifest"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after removing the manifest's files: $left"
echo "check-install: ok"

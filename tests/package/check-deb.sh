#!/usr/bin/env bash
# Builds the Debian package of a build folder with CPack into a temporary folder and checks its
# control fields and its contents, and has lintian check it: no error, no warning.
# Usage: check-deb.sh BUILD_DIR COMPONENT
set -euo pipefail
build=$(cd "$1" && pwd)
component=$2
work=$(mktemp -d)
# CPack's staging install leaves install_manifest_<component>.txt in the build folder.
trap 'rm -rf "$work" "$build/install_manifest_$component.txt"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/frostvel_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no frostvel_*.deb"
deb=${debs[0]}

control() { dpkg-deb -f "$deb" "$1"; }
[ "$(control Package)" = frostvel ] || fail "Package is not frostvel"
[ "$(control Section)" = games ] || fail "Section is not games"
[ -n "$(control Maintainer)" ] || fail "no Maintainer"
[ -n "$(control Description)" ] || fail "no Description"
depends=$(control Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsdl2-2.0-0; do
  [[ ",$depends" == *", $lib "* || ",$depends" == *",$lib "* ]] ||
    fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for f in ./usr/games/frostvel ./usr/share/applications/frostvel.desktop \
         ./usr/share/metainfo/org.frostvel.Frostvel.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/frostvel.svg \
         ./usr/share/icons/hicolor/48x48/apps/frostvel.png ./usr/share/doc/frostvel/copyright \
         ./usr/share/doc/frostvel/changelog.gz ./usr/share/man/man6/frostvel.6.gz; do
  grep -qx -- "$f" "$work/contents" || fail "not in the package: $f"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' "$work/contents" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

dpkg-deb -x "$deb" "$work/root"
file -b "$work/root/usr/games/frostvel" | grep -q ', stripped' || fail "the packaged binary is not stripped"
# The changelog's newest entry is this version.
newest=$(gzip -dc "$work/root/usr/share/doc/frostvel/changelog.gz" | sed -n '1s/^frostvel (\([^)]*\)).*/\1/p')
[ "$newest" = "$(control Version)" ] || fail "the changelog's newest entry is ${newest:-none}, the package $(control Version)"

# Errors and warnings fail; information (I:) and pedantic notes do not. A warning the package
# must live with goes into --suppress-tags here, with its reason in the README.
command -v lintian >/dev/null || fail "no lintian (Debian package lintian; scripts/install-deps.sh installs it)"
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian rejects the package"
fi
echo "check-deb: ok"

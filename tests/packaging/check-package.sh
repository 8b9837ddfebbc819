#!/usr/bin/env bash
# Builds the Debian package from an already built tree and checks it the way Debian and the
# software centres do: lintian, desktop-file-validate, appstreamcli. Then unpacks it into a
# scratch root and starts the unpacked velmora under Xvfb until its window is on screen.
#
# usage: check-package.sh [build-dir]        (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir=$(realpath "${1:-build}")
package_dir="$build_dir/package"
# How long the unpacked program may take to show its window on a loaded machine.
window_timeout_seconds=${VELMORA_WINDOW_TIMEOUT:-90}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "--> cpack"
rm -rf "$package_dir"
cpack --config "$build_dir/CPackConfig.cmake" -B "$package_dir" >"$scratch/cpack.log" ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(find "$package_dir" -maxdepth 1 -name 'velmora_*.deb')
dbgsym=$(find "$package_dir" -maxdepth 1 -name 'velmora-dbgsym_*.deb')
[ -f "$deb" ] || fail "no velmora .deb in $package_dir"
[ -f "$dbgsym" ] || fail "no velmora-dbgsym .deb in $package_dir"

echo "--> lintian"
# Errors and warnings fail; informational tags are shown for the record.
lintian --fail-on error,warning --info --tag-display-limit 0 "$deb" "$dbgsym"

root="$scratch/root"
dpkg -x "$deb" "$root"
dpkg -x "$dbgsym" "$root"

echo "--> the package depends on the libcurl that the commands load"
# Not linked, so dpkg-shlibdeps does not add it.
dpkg-deb -f "$deb" Depends | grep -qE '(^|, )libcurl4 \(>= ' ||
  fail "the package does not depend on libcurl4: $(dpkg-deb -f "$deb" Depends)"

echo "--> the devstack stays out"
if dpkg -c "$deb" | grep -q devstack; then fail "the user package contains the devstack"; fi

echo "--> the copyright file names the page's libraries"
copyright="$root/usr/share/doc/velmora/copyright"
for library in $(node -p "Object.keys(require('./page/package.json').dependencies).join(' ')"); do
  grep -qxF "Files: page/node_modules/$library/*" "$copyright" ||
    fail "the copyright file has no paragraph for $library"
done

echo "--> debug symbols"
# The executable is stripped and its symbols sit under its build id in the -dbgsym package.
build_id=$(readelf -n "$root/usr/bin/velmora" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
[ -n "$build_id" ] || fail "the executable has no build id"
[ -z "$(readelf -S "$root/usr/bin/velmora" | grep -F .debug_info || true)" ] ||
  fail "the executable still has debug information"
debug_file="$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
[ -f "$debug_file" ] || fail "no debug file for build id $build_id"
readelf -S "$debug_file" 2>/dev/null | grep -qF .debug_info ||
  fail "$debug_file has no debug information"

echo "--> the web extension"
# Under the library folder, where the shell looks for it; stripped, its symbols in -dbgsym.
extensions=("$root"/usr/lib/*/velmora/web-extensions/libvelmora-web-extension.so \
  "$root"/usr/lib/velmora/web-extensions/libvelmora-web-extension.so)
extension=""
for candidate in "${extensions[@]}"; do [ -f "$candidate" ] && extension=$candidate; done
[ -n "$extension" ] || fail "the package has no web extension"
[ -z "$(readelf -S "$extension" | grep -F .debug_info || true)" ] ||
  fail "the web extension still has debug information"
extension_id=$(readelf -n "$extension" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
[ -f "$root/usr/lib/debug/.build-id/${extension_id:0:2}/${extension_id:2}.debug" ] ||
  fail "no debug file for the web extension"

echo "--> desktop entry and metainfo"
desktop_files=("$root"/usr/share/applications/*.desktop)
metainfo_files=("$root"/usr/share/metainfo/*.metainfo.xml)
[ "${#desktop_files[@]}" -eq 1 ] && [ -f "${desktop_files[0]}" ] ||
  fail "expected one desktop entry"
[ "${#metainfo_files[@]}" -eq 1 ] && [ -f "${metainfo_files[0]}" ] ||
  fail "expected one metainfo file"
desktop-file-validate "${desktop_files[0]}"
appstreamcli validate --no-net --pedantic "${metainfo_files[0]}"
# Whole-tree check: the metainfo's launchable names the installed desktop entry and its icon.
appstreamcli validate-tree --no-net "$root"
component_id=$(basename "${metainfo_files[0]}" .metainfo.xml)
[ "$(basename "${desktop_files[0]}" .desktop)" = "$component_id" ] ||
  fail "desktop entry and metainfo are named differently"
wm_class=$(sed -n 's/^StartupWMClass=//p' "${desktop_files[0]}")

echo "--> the unpacked velmora opens its window"
# A fresh profile, a private session bus and display; the window is waited for, by its class,
# which must be the desktop entry's StartupWMClass so that docks group it with the entry.
XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
  WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 \
  xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24 -nolisten tcp" \
  dbus-run-session -- bash tests/packaging/wait-for-window.sh "$root/usr/bin/velmora" \
  "$scratch/velmora.log" "$window_timeout_seconds" "$wm_class" 2>"$scratch/session.log" ||
  {
    cat "$scratch/session.log" "$scratch/velmora.log"
    fail "the unpacked velmora did not open its window"
  }
# The unpacked executable found its web extension (pasted images need it).
if grep -q "web extension.*is missing" "$scratch/velmora.log"; then
  cat "$scratch/velmora.log"
  fail "the unpacked velmora did not find its web extension"
fi

echo "package checks passed: $(basename "$deb") $(basename "$dbgsym")"

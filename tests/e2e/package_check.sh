#!/usr/bin/env bash
# The Debian package: scripts/build deb leaves one .deb in build-release/, with the executable, its
# desktop entry and icon, the copyright file and changelog under /usr/share/doc/tessaline, and
# Depends naming the package of every library the executable links; lintian finds no error. apt
# installs it on this machine, the installed copy starts on a virtual display (package_check.py),
# and apt purges it again.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "package: $*" >&2
  exit 1
}

scripts/build deb
debs=(build-release/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "build-release/ holds ${#debs[@]} packages, not one"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tessaline ] || fail "the package is called $(field Package)"
dpkg-deb --info "$deb" >/dev/null
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/bin/tessaline ./usr/share/applications/app.tessaline.desktop.desktop \
  ./usr/share/icons/hicolor/scalable/apps/app.tessaline.desktop.svg \
  ./usr/share/doc/tessaline/copyright ./usr/share/doc/tessaline/changelog.gz; do
  grep -qx "$file" <<<"$contents" || fail "the package holds no $file"
done

# A scratch folder for the unpacked package and for lintian, which leaves files in its
# temporary folder (mldbm-elf-*).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unpacked=$scratch/unpacked
mkdir "$unpacked"
dpkg-deb --extract "$deb" "$unpacked"
# Every library the executable links comes from a package that Depends names.
depends=$(field Depends)
depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
loaded=$(ldd "$unpacked/usr/bin/tessaline")
for library in $(objdump -p "$unpacked/usr/bin/tessaline" | awk '$1 == "NEEDED" {print $2}'); do
  path=$(awk -v name="$library" '$1 == name && $2 == "=>" {print $3}' <<<"$loaded")
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || true)
  owner=${owner%%:*}
  [ -n "$owner" ] || fail "no installed package holds $library"
  grep -Fqx "$owner" <<<"$depended" || fail "Depends does not name $owner (for $library): $depends"
done
# The notices of what the executable bundles: the page's packages and the root certificates.
for bundled in ui/node_modules/react/\* ui/node_modules/react-dom/\* ui/node_modules/scheduler/\* \
  ui/node_modules/lucide-react/\* src/embedded_roots.cpp; do
  grep -qxF "Files: $bundled" "$unpacked/usr/share/doc/tessaline/copyright" ||
    fail "the copyright file has no paragraph for $bundled"
done
grep -qx 'Exec="/usr/bin/tessaline"' "$unpacked/usr/share/applications/app.tessaline.desktop.desktop" ||
  fail "the desktop entry does not start /usr/bin/tessaline"
TMPDIR=$scratch lintian --fail-on error "$deb" || fail "lintian found errors"

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
if dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q "installed"; then
  fail "a tessaline package is installed already; purge it first (apt-get purge tessaline)"
fi
purge() {
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 \
    tessaline >/dev/null
}
# Should the check fail, the scratch folder goes first, whether the purge works or not.
trap 'rm -rf "$scratch"; purge || echo "package: the purge failed: apt-get purge tessaline" >&2' EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
  "./$deb" >/dev/null
# In a session of its own, whose services write into build-release/test-logs.
/usr/bin/python3 tests/e2e/own_session.py --screen 1920x1080x24 --log-dir build-release/test-logs \
  -- /usr/bin/python3 tests/e2e/package_check.py
trap 'rm -rf "$scratch"' EXIT
purge
[ ! -e /usr/bin/tessaline ] || fail "/usr/bin/tessaline is left after the purge"
! dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q "installed" || fail "the purge left the package installed"
echo "The Debian package built, passed lintian, installed, started, quit and purged"

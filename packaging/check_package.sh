#!/usr/bin/env bash
# Builds the Debian package in a build folder and checks it as an office PC
# would meet it: lintian finds no error, the AppStream data and the desktop
# entry are valid, apt installs it, a normal user with a new home starts
# /usr/bin/songguobu (offscreen, on a virtual display) and finds her book,
# its backup folder and her settings made under her home and the main window
# up; a second start finds the same book; removing the package leaves her
# home as it was. Run as root (it installs and removes the package and makes
# and deletes a user), e.g. from .ci/run:
#   bash packaging/check_package.sh build
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(dirname "$(realpath "$0")")
if [ "$(id -u)" != 0 ]; then
  echo "check_package.sh installs a package and makes a user: run it as root" >&2
  exit 2
fi

# The tools of the check (the package build itself needs dpkg-dev and file).
tools=(dpkg-dev file lintian appstream desktop-file-utils xvfb xdotool sqlite3)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

fail() { echo "PACKAGE CHECK FAILED: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/songguobu_${version}_amd64.deb"
rm -f "$deb"
cmake --build "$build" -j"$(nproc)" --target SongGuoBu CpuPeek XlsCellReader package_files
(cd "$build" && cpack -G DEB)
[ -f "$deb" ] || fail "cpack made no $deb"
echo "== $(basename "$deb"): $(du -k "$deb" | cut -f1) kB"

work=$(mktemp -d /tmp/sgb-package-check.XXXXXX)
chmod 755 "$work"  # the check's user lives under it
user=sgbpkgcheck
cleanup() {
  userdel -r "$user" >/dev/null 2>&1 || true
  dpkg-query -W songguobu >/dev/null 2>&1 && apt-get purge -y -qq songguobu >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# What it holds.
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/songguobu usr/bin/cpupeek usr/lib/songguobu/XlsCellReader \
         usr/share/songguobu/songguobu.db usr/share/songguobu/songguobu.ini usr/share/songguobu/松果簿.html \
         usr/share/applications/cn.songguobu.SongGuoBu.desktop usr/share/metainfo/cn.songguobu.SongGuoBu.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/songguobu.png usr/share/icons/hicolor/128x128/apps/songguobu.png \
         usr/share/icons/hicolor/256x256/apps/songguobu.png usr/share/doc/songguobu/copyright; do
  [ -e "$work/root/$f" ] || fail "the package lacks /$f"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
echo "== Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== lintian"
lintian --fail-on error "$deb" || fail "lintian found errors"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/cn.songguobu.SongGuoBu.metainfo.xml" || fail "AppStream data not valid"
desktop-file-validate "$work/root/usr/share/applications/cn.songguobu.SongGuoBu.desktop" || fail "desktop entry not valid"

echo "== apt install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
[ -x /usr/bin/songguobu ] || fail "/usr/bin/songguobu not installed"

# A normal user with a home of her own, made for the check.
userdel -r "$user" >/dev/null 2>&1 || true
home="$work/home"
useradd --create-home --home-dir "$home" --shell /bin/bash "$user"
runtime="$work/runtime"
install -d -m 700 -o "$user" "$runtime"
stamp="$work/stamp"
touch "$stamp"
runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8 \
  bash "$here/check_package_user.sh"

# Nothing under /usr was written by her starts.
written=$(find /usr -newer "$stamp" -user "$user" 2>/dev/null | head -5)
[ -z "$written" ] || fail "written under /usr: $written"

echo "== apt purge: her home stays as it was"
before=$(cd "$home" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq songguobu >/dev/null
[ ! -e /usr/bin/songguobu ] || fail "/usr/bin/songguobu still there after removal"
after=$(cd "$home" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "removal changed her home: $(diff <(echo "$before") <(echo "$after"))"
echo "PACKAGE CHECK PASSED: $(basename "$deb")"

#!/usr/bin/env bash
# Installs the Debian packages that 松果簿 needs (only those missing) and
# builds into build/: the targets named as arguments (scripts/start.sh names
# `programs`, what build/bin holds), or everything, tests and benchmarks
# included, without arguments. Run as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config          # the build
  qt6-base-dev libqt6sql6-sqlite     # Qt Widgets, Sql, PrintSupport, Test and the SQLite driver
  libqt6sql6-psql                    # books on a PostgreSQL server, for several cashiers
  postgresql                         # the tests start a private server of their own
  qt6-translations-l10n              # Qt's own texts (menus, file and print dialogs) in Chinese
  libsodium-dev                      # password hashing
  libsqlite3-dev                     # SQLite's own calls where Qt's driver has none (the same library the driver uses)
  zlib1g-dev libfreexl-dev           # bank statements: the XLSX archive, and old Excel (.xls) files
  libxlsxwriter-dev                  # 导出Excel writes Excel workbooks
  unzip                              # the tests read the exported workbooks back
  gnumeric                           # ssconvert: the tests open exported files in a real spreadsheet program
  fonts-arphic-uming fonts-noto-cjk  # 宋体 and its fallback, on screen and on paper
  fontconfig                         # fc-cache, so that no first start has to index the fonts
  xvfb xdotool                       # the tests start the program on a virtual display
  poppler-utils                      # the tests read printed pages back (pdftotext, pdftoppm)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # The font index is built here once, not by whichever program starts first.
  fc-cache -s
fi

# SGB_WERROR=ON (as CI sets it) turns every compiler warning into an error.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${SGB_WERROR:+-DSGB_WERROR=$SGB_WERROR}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"

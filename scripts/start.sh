#!/usr/bin/env bash
# Sets up, builds and starts 松果簿 on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/bin/SongGuoBu

#!/usr/bin/env bash
# Sets up, builds and starts 松果簿 on the current X display. It builds the
# program and what it needs beside it only; scripts/test.sh builds the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh programs
exec build/bin/SongGuoBu

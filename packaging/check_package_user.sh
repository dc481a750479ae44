#!/usr/bin/env bash
# The user's part of check_package.sh: run as the new user, with HOME set and
# the XDG folders at their defaults.
set -euo pipefail
fail() { echo "PACKAGE CHECK FAILED: $*" >&2; exit 1; }
data="$HOME/.local/share/songguobu"
config="$HOME/.config/songguobu"
[ ! -e "$data" ] && [ ! -e "$config" ] || fail "the new home already has the program's folders"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$HOME/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q . "$HOME/display" 2>/dev/null && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$HOME/display")"

# Starts the installed program, waits for its main window, and ends it.
start() {
  /usr/bin/songguobu >"$HOME/run.log" 2>&1 &
  local pid=$! window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$HOME/run.log")"
    sleep 0.2
  done
  [ -n "$window" ] || fail "no main window within 60 s: $(cat "$HOME/run.log")"
  echo "main window up: $(xdotool getwindowname "$window")"
  # A moment for the start's background work, then the end a killed run has.
  sleep 2
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

echo "== first start as $(id -un)"
start
[ -f "$data/songguobu.db" ] || fail "no book in $data"
[ "$(stat -c %a "$data/songguobu.db")" = 600 ] || fail "the book is open to others: $(stat -c %a "$data/songguobu.db")"
ls "$data/备份/"松果簿自动备份-*.db >/dev/null 2>&1 || fail "no daily backup in $data/备份"
cmp -s "$config/songguobu.ini" /usr/share/songguobu/songguobu.ini || fail "settings not the delivered ones in $config"
grep -q '松果簿的设置' "$config/songguobu.ini" || fail "the settings lost their Chinese comments"
find "$HOME" -newer "$HOME/display" -type f | sed "s|^$HOME/|made: ~/|"

# Her own work in the book, as a cashier's first unit.
sqlite3 "$data/songguobu.db" "insert into 单位设置 (单位名称) values ('包检查单位')"
inode=$(stat -c %i "$data/songguobu.db")

echo "== second start"
start
[ "$(stat -c %i "$data/songguobu.db")" = "$inode" ] || fail "the book was replaced"
[ "$(sqlite3 "$data/songguobu.db" "select 单位名称 from 单位设置")" = 包检查单位 ] || fail "the second start did not keep her book"
echo "same book: $data/songguobu.db"

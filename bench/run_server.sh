#!/usr/bin/env bash
# The month view on a server's books against the same books as a file, in
# one run: a private server (tests/server/private_server.sh) writing to the
# disk (fsync on), the book copied to it (SongGuoBu --copy-book), then
# bench_journal on the file and on the server in turn, ROUNDS times.
#
#   bash bench/run_server.sh [build folder] [repetitions]   # default: build, 21
#
#   BOOK=folder    a make_book book (default: one of 100,000 rows, 10,000 of
#                  单位01/工行, made in /tmp/songguobu-server-bench/book)
#   ONLY=a,b,...   the actions (default floor,reload,tab_switch,save,delete)
#   BEFORE=folder  bench_journal and bin/SongGuoBu of another build (before a
#                  change), run beside this build's on the same books
#   ROUNDS=n       rounds of all runs in turn (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-21}
only=${ONLY:-floor,reload,tab_switch,save,delete}
rounds=${ROUNDS:-2}
work=/tmp/songguobu-server-bench
mkdir -p "$work"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
book=${BOOK:-$work/book}
[[ -f "$book/songguobu.db" ]] || "$build/bench/make_book" "$book" 100000 10000

server="$work/server"
SGB_SERVER_FSYNC=on bash tests/server/private_server.sh start "$server"
trap 'bash tests/server/private_server.sh stop "$server"' EXIT
psql=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)/psql
as_owner() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
as_owner "$psql" -h "$server/socket" -U sgb -d postgres -qAt -c "create database songguobu" -c "show fsync"
"$build/bin/SongGuoBu" --copy-book "$book/songguobu.db" "postgresql://sgb@/songguobu?host=$server/socket" | tail -n 1
mkdir -p "$work/on-server" "$work/file"
printf '[Database]\nDriver=QPSQL\nHost=%s\nName=songguobu\nUser=sgb\n' "$server/socket" >"$work/on-server/songguobu.ini"

declare -A programs=([after]="$build/bench/bench_journal")
[[ -n "${BEFORE:-}" ]] && programs[before]="$BEFORE/bench_journal"
for round in $(seq "$rounds"); do
  for build_name in "${!programs[@]}"; do
    cp "$book/songguobu.db" "$work/file/"
    echo "== $build_name, file, round $round"
    "${programs[$build_name]}" "$work/file" --reps "$reps" --only "$only" | grep -E '^(floor|reload|tab_switch|save|delete|insert) '
    echo "== $build_name, server, round $round"
    "${programs[$build_name]}" "$work/on-server" --reps "$reps" --only "$only" | grep -E '^(floor|reload|tab_switch|save|delete|insert) '
  done
done

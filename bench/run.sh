#!/usr/bin/env bash
# Builds a small (10,000 rows) and a large (1,000,000 rows) book with the same
# measured account of 5,000 entries, and runs the journal benchmark on both,
# plus the peak memory with a month shown against an empty book.
#   bash bench/run.sh [build folder] [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-31}
cmake --build "$build" -j"$(nproc)" --target make_book bench_journal delivered_db >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_book" "$work/small" 10000 5000
"$build/bin/make_book" "$work/large" 1000000 5000
mkdir -p "$work/empty" && cp "$build/bin/songguobu.db" "$work/empty/"
for book in small large; do
  echo "== $book book"
  "$build/bin/bench_journal" "$work/$book" "$reps"
done
for book in empty large; do
  echo "== memory, $book book"
  "$build/bin/bench_journal" "$work/$book" --memory | tail -1
done

#!/usr/bin/env bash
# Builds the benchmark books once, runs bench_journal on each with the worked
# month at the end (June 2024) and in the middle (June 2019) of the measured
# account's history, measures the peak memory, and prints one table per mode.
#
#   bash bench/run.sh [build folder] [repetitions]
#
#   BOOKS=folder   where the books are kept between runs (default
#                  /tmp/songguobu-bench-books). A book is made again only when
#                  make_book, the schema or the upgrades have changed.
#   ONLY=a,b,...   only these actions (e.g. ONLY=save,delete,insert to compare
#                  the writes before and after a change of journal mode).
#   MODES="end middle"  the worked months to measure.
#   ROUNDS=n       runs of every book in turn (default 3); each figure is the
#                  book's best round, so that a spell of load elsewhere on the
#                  machine does not pass for a cost of the book.
#   JOBS=n         build jobs (default 2).
#
# Each run works on a fresh copy of its book; the logs stay in $RESULTS
# (default: a new folder under /tmp), the copies are removed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-31}
rounds=${ROUNDS:-3}
books=${BOOKS:-/tmp/songguobu-bench-books}
results=${RESULTS:-$(mktemp -d /tmp/songguobu-bench.XXXXXX)}
modes=${MODES:-end middle}
only=${ONLY:-}
mkdir -p "$books" "$results"
scratch=$(mktemp -d /tmp/songguobu-bench-run.XXXXXX)
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$scratch"' EXIT

cmake --build "$build" -j"${JOBS:-2}" --target make_book bench_journal delivered_db >/dev/null
bin="$build/bin"      # the program's folder: the delivered songguobu.db
tools="$build/bench"  # the benchmark programs

# name, total rows, entries of 单位01/工行, column title
book_list=(
  "small 10000 5000 10k/5k"
  "m5k 1000000 5000 1M/5k"
  "m100k 1000000 100000 1M/100k"
  "m500k 1000000 500000 1M/500k"
)

recipe=$(cat bench/make_book.cpp db/schema.sql db/upgrades/*.sql db/CreateDatabase.cpp | sha256sum | cut -c1-16)
start=$SECONDS
for entry in "${book_list[@]}"; do
  read -r name rows entries _ <<<"$entry"
  stamp="$recipe $rows $entries"
  if [[ -f "$books/$name/songguobu.db" && "$(cat "$books/$name/made" 2>/dev/null)" == "$stamp" ]]; then
    echo "book $name: kept ($books/$name)"
    continue
  fi
  t=$SECONDS
  rm -f "$books/$name/made"
  "$tools/make_book" "$books/$name" "$rows" "$entries"
  echo "$stamp" >"$books/$name/made"
  echo "book $name: made in $((SECONDS - t)) s"
done
generated=$((SECONDS - start))

# A fresh copy of a book (the runs write to it).
copy() {
  rm -rf "$scratch/book"
  mkdir -p "$scratch/book"
  cp "$1/songguobu.db" "$scratch/book/"
  cp "$1/songguobu.ini" "$scratch/book/" 2>/dev/null || cp db/songguobu.ini "$scratch/book/"
}

start=$SECONDS
mkdir -p "$books/empty"
cp "$bin/songguobu.db" "$books/empty/songguobu.db"
for entry in "empty 0 0 empty" "${book_list[@]}"; do
  read -r name _ <<<"$entry"
  : >"$results/$name.memory"
  for i in 1 2 3; do
    copy "$books/$name"
    "$tools/bench_journal" "$scratch/book" --memory >>"$results/$name.memory"
  done
done
# Rounds over all books in turn, so that a spell of load on the machine
# falls on every book alike; the tables take each book's best round.
for round in $(seq "$rounds"); do
  for mode in $modes; do
    for entry in "${book_list[@]}"; do
      read -r name _ <<<"$entry"
      copy "$books/$name"
      echo "== $name, month at the $mode, round $round"
      "$tools/bench_journal" "$scratch/book" --at "$mode" --reps "$reps" ${only:+--only "$only"} |
        tee "$results/$name.$mode.$round"
    done
  done
done
measured=$((SECONDS - start))

# An action's figure in a book's logs, the lowest over the rounds, or "-":
# field median (wall time), cpu (processor time), hit, read or written (pages).
value() {
  cat "$results/$1.$2".* 2>/dev/null | awk -v key="$3" -v field="$4" '
    $1 == key { for (i = 2; i < NF; ++i) if ($i == field) { v = $(i + 1); sub(/,$/, "", v); if (best == "" || v + 0 < best + 0) best = v } }
    END { print (best == "" ? "-" : best) }'
}

actions=(
  "reload|month reload|1.5"
  "tab_switch|tab switch (现金 and back)|1.5"
  "open_add|open entry editor for 新增|1.5"
  "open_change|open entry editor for 更改|1.5"
  "save|save an entry|1.5"
  "delete|delete + renumber|1.5"
  "insert|insert + renumber|1.5"
  "close_month|month closing 确定结帐|-"
  "reopen_month|month closing 取消结帐|-"
)
table() {  # mode, field, heading
  local mode=$1 field=$2
  echo "== $3"
  printf '%9s %9s %9s %9s %10s %9s  %-13s %s\n' 10k/5k 1M/5k 1M/100k 1M/500k "500k/5k" "1M/10k" target action
  for a in "${actions[@]}"; do
    IFS='|' read -r key label target <<<"$a"
    s=$(value small "$mode" "$key" "$field")
    m5=$(value m5k "$mode" "$key" "$field")
    m100=$(value m100k "$mode" "$key" "$field")
    m500=$(value m500k "$mode" "$key" "$field")
    [[ $s == - || $m5 == - || $m100 == - || $m500 == - ]] && continue
    awk -v s="$s" -v m5="$m5" -v m100="$m100" -v m500="$m500" -v target="$target" 'BEGIN {
      big = m500 / m5; book = m5 / s
      verdict = target == "-" ? "no target" : (big <= target && book <= target ? "met (1.5x)" : "MISSED (1.5x)")
      printf "%9.3f %9.3f %9.3f %9.3f %9.2fx %8.2fx  %-13s ", s, m5, m100, m500, big, book, verdict
    }' </dev/null
    echo "$label"
  done
  echo
}

# Pages of the book each action touched (found in SQLite's cache or read) and wrote.
pages() {
  local mode=$1
  echo "== pages touched / written (lowest over the rounds; the work itself, free of the machine's load)"
  printf '%11s %11s %11s %11s  %s\n' 10k/5k 1M/5k 1M/100k 1M/500k action
  for a in "${actions[@]}"; do
    IFS='|' read -r key label _ <<<"$a"
    [[ $(value small "$mode" "$key" hit) == - ]] && continue
    for name in small m5k m100k m500k; do
      printf '%11s ' "$(($(value $name "$mode" "$key" hit) + $(value $name "$mode" "$key" read)))/$(value $name "$mode" "$key" written)"
    done
    echo " $label"
  done
  echo
}

echo
for mode in $modes; do
  case $mode in end) when="June 2024, the end of the account's history" ;; *) when="June 2019, the middle of it" ;; esac
  conn=$(grep -h '^connection' "$results/small.$mode.1" | cut -d, -f1-2 | sed 's/^connection: //')
  table "$mode" median "median wall time, ms, best of $rounds rounds: worked month $when ($conn; n=$reps)"
  table "$mode" cpu "median processor time, ms (the same runs, without the waits for the disk)"
  pages "$mode"
done

median_kb() { awk '$1 == "peak_kb" { print $(NF - 1) }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
empty=$(median_kb "$results/empty.memory")
echo "== peak memory (VmHWM, median of 3) with 单位01/工行 open and its month shown"
printf '%-10s %10s %9s  %s\n' book kB "vs empty" target
printf '%-10s %10s %8.2fx\n' empty "$empty" 1
for entry in "${book_list[@]}"; do
  read -r name _ _ label <<<"$entry"
  kb=$(median_kb "$results/$name.memory")
  awk -v l="$label" -v kb="$kb" -v e="$empty" 'BEGIN {
    r = kb / e; printf "%-10s %10d %8.2fx  %s\n", l, kb, r, (r <= 1.2 ? "met (1.2x)" : "MISSED (1.2x)") }' </dev/null
done
echo
echo "books made or checked in ${generated} s; measured in ${measured} s; logs in $results"

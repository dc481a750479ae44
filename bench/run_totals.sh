#!/usr/bin/env bash
# What the month totals and the search cost as a book grows: the import of a
# book's rows through the totals' triggers against the other ways of loading
# them, one entry added after the last of a month of 40 and of 4,000
# entries, and the search of a unit of 10,000 and of about 1,000,000 rows.
#
#   bash bench/run_totals.sh [build folder] [repetitions]     # default: build, 31
#
#   BOOKS=folder   where the books are kept between runs (default
#                  /tmp/songguobu-totals-books); a book is made again only
#                  when make_book, the schema or the upgrades have changed.
#   LOADS="..."    the ways of loading measured by the import (default: every
#                  way make_book offers).
#   ROUNDS=n       runs of every measurement (default 3); each figure is the
#                  best round.
#   IMPORT_ROUNDS=n  runs of the import (default ROUNDS): loading a book
#                  through triggers that count the whole month again takes
#                  many minutes.
#   JOBS=n         build jobs (default 2).
#   PARTS="..."    the measurements made (default "import append search").
#   REPORT_ONLY=1  only print the tables again from the logs in $RESULTS.
#
# Each run works on a fresh copy of its book; the logs stay in $RESULTS
# (default: a new folder under /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
reps=${2:-31}
rounds=${ROUNDS:-3}
books=${BOOKS:-/tmp/songguobu-totals-books}
results=${RESULTS:-$(mktemp -d /tmp/songguobu-totals.XXXXXX)}
mkdir -p "$books" "$results"
scratch=$(mktemp -d /tmp/songguobu-totals-run.XXXXXX)
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$scratch"' EXIT

[[ -n ${REPORT_ONLY:-} ]] ||
  cmake --build "$build" -j"${JOBS:-2}" --target make_book bench_journal bench_append bench_search >/dev/null
tools="$build/bench"
# The ways make_book offers, from its usage line (it ends with status 2).
loads=${LOADS:-$({ "$tools/make_book" 2>&1 || true; } | sed -n 's/.*--load \([a-z|]*\).*/\1/p' | tr '|' ' ')}

# name, make_book arguments
book_list=(
  "w40|1000000 100000"
  "w4000|1000000 100000 --worked 4000"
  "u10k|10000 5000 --units 1"
  "u1M|1000000 100000 --units 1"
  "u2|1000000 980920 --units 2"
)
parts=${PARTS:-import append search}
part() { [[ " $parts " == *" $1 "* ]]; }
# Makes the books, then runs every measurement ROUNDS times into the logs.
measure() {
  recipe=$(cat bench/make_book.cpp db/schema.sql db/upgrades/*.sql db/CreateDatabase.cpp | sha256sum | cut -c1-16)
  for entry in "${book_list[@]}"; do
    IFS='|' read -r name arguments <<<"$entry"
    stamp="$recipe $arguments"
    if [[ -f "$books/$name/songguobu.db" && "$(cat "$books/$name/made" 2>/dev/null)" == "$stamp" ]]; then
      echo "book $name: kept ($books/$name)"
      continue
    fi
    rm -f "$books/$name/made"
    # shellcheck disable=SC2086
    "$tools/make_book" "$books/$name" $arguments
    echo "$stamp" >"$books/$name/made"
  done

  copy() {
    rm -rf "$scratch/book"
    mkdir -p "$scratch/book"
    cp "$1/songguobu.db" "$1/songguobu.ini" "$scratch/book/"
  }

  for round in $(seq "$rounds"); do
    echo "== round $round"
    # The import: the rows of the 1M/100k book, loaded each way into a new book.
    ((round > ${IMPORT_ROUNDS:-$rounds})) || ! part import ||
    for load in $loads; do
      "$tools/make_book" "$scratch/import" 1000000 100000 --load "$load" | tee -a "$results/import.$load"
      rm -rf "$scratch/import"
    done
    ! part append ||
    for name in w40 w4000; do
      for at in end middle; do
        copy "$books/$name"
        "$tools/bench_append" "$scratch/book" --at "$at" --reps "$reps" | tee -a "$results/append.$name.$at"
        copy "$books/$name"
        "$tools/bench_journal" "$scratch/book" --at "$at" --reps "$reps" --only save | tee -a "$results/save.$name.$at"
      done
    done
    part search || continue
    for name in u10k u1M; do
      copy "$books/$name"
      "$tools/bench_search" "$scratch/book" --reps "$reps" | tee -a "$results/search.$name"
    done
    # The two units of one book: 单位02 of 10,000 rows beside 单位01 of 990,000.
    for unit in 单位02 单位01; do
      copy "$books/u2"
      "$tools/bench_search" "$scratch/book" --reps "$reps" --unit "$unit" | tee -a "$results/search.u2-$unit"
    done
  done

}
[[ -n ${REPORT_ONLY:-} ]] || measure

# The lowest of a figure over the rounds: the number after `label` on the lines starting with `key`
# (a word of the description that is not followed by a number does not count).
best() {
  awk -v key="$2" -v label="$3" '
    $1 == key { for (i = 1; i < NF; ++i) if ($i == label) { v = $(i + 1); sub(/,$/, "", v)
                                                            if (v ~ /^[0-9.]+$/ && (best == "" || v + 0 < best + 0)) best = v } }
    END { print (best == "" ? "-" : best) }' "$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2fx", a / b }'; }

echo
echo "== import of the 1M/100k book's rows (best of ${IMPORT_ROUNDS:-$rounds}): rows, then totals, wall and processor seconds"
for load in $loads; do
  awk -v load="$load" '
    { for (i = 1; i < NF; ++i) { if ($i == "rows" && $(i + 2) == "s") { r = $(i + 1); c = $(i + 4) }
                                 if ($i == "totals" && $(i + 2) == "s") { t = $(i + 1); tc = $(i + 4) }
                                 if ($i == "peak") p = $(i + 1) }
      gsub(/[^0-9.]/, "", c); gsub(/[^0-9.]/, "", tc); s = r + t
      if (best == "" || s < best) { best = s; line = sprintf("%-9s rows %7.2f s (cpu %7.2f)  totals %6.2f s (cpu %6.2f)  sum %7.2f s  peak %s kB", load, r, c, t, tc, s, p) } }
    END { print line }' "$results/import.$load"
done

echo
echo "== one entry added after the last of the month (AppendEntry), best median of $rounds"
printf '%-7s %12s %12s %7s   %12s %12s %7s   %s\n' at "40: ms" "4000: ms" ratio "40: pages" "4000: pages" ratio "cpu ms 40 / 4000"
for at in end middle; do
  a=$(best "$results/append.w40.$at" append median) b=$(best "$results/append.w4000.$at" append median)
  pa=$(best "$results/append.w40.$at" append touched) pb=$(best "$results/append.w4000.$at" append touched)
  ca=$(best "$results/append.w40.$at" append cpu) cb=$(best "$results/append.w4000.$at" append cpu)
  printf '%-7s %12s %12s %7s   %12s %12s %7s   %s / %s\n' "$at" "$a" "$b" "$(ratio "$b" "$a")" "$pa" "$pb" "$(ratio "$pb" "$pa")" "$ca" "$cb"
done
echo
echo "== the editor's save (bench_journal save: checks, write, month reload), best median of $rounds"
printf '%-7s %12s %12s %7s   %s\n' at "40: ms" "4000: ms" ratio "cpu ms 40 / 4000"
for at in end middle; do
  a=$(best "$results/save.w40.$at" save median) b=$(best "$results/save.w4000.$at" save median)
  ca=$(best "$results/save.w40.$at" save cpu) cb=$(best "$results/save.w4000.$at" save cpu)
  printf '%-7s %12s %12s %7s   %s / %s\n' "$at" "$a" "$b" "$(ratio "$b" "$a")" "$ca" "$cb"
done
echo
# Two logs of bench_search side by side: small, big, and their titles.
searches() {
  [[ -f $results/search.$1 && -f $results/search.$2 ]] || return 0
  printf '%-8s %10s %10s %7s   %8s %8s %7s   %s\n' search "$3: ms" "$4: ms" ratio "$3: pg" "$4: pg" ratio "found $3 / $4"
  for key in voucher amount span day; do
    a=$(best "$results/search.$1" "$key" median) b=$(best "$results/search.$2" "$key" median)
    pa=$(best "$results/search.$1" "$key" pages) pb=$(best "$results/search.$2" "$key" pages)
    ra=$(best "$results/search.$1" "$key" found) rb=$(best "$results/search.$2" "$key" found)
    printf '%-8s %10s %10s %7s   %8s %8s %7s   %s / %s\n' "$key" "$a" "$b" "$(ratio "$b" "$a")" "$pa" "$pb" "$(ratio "$pb" "$pa")" "$ra" "$rb"
  done
}
echo "== the search (OpenSearch), best median of $rounds: one-unit books of 10k and 1M rows"
searches u10k u1M 10k 1M
echo
echo "== the same, in one book of 1M rows: 单位02 of 10k rows against 单位01 of 990k"
searches u2-单位02 u2-单位01 10k 990k
for name in u10k u1M u2-单位02 u2-单位01; do
  [[ -f $results/search.$name ]] || continue
  echo "plans ($name):"
  for key in voucher amount span day; do
    printf '  %-8s %s\n' "$key" "$(grep -m1 "^$key " "$results/search.$name" | sed 's/.*| \(rows\|found\) *[0-9]* | //')"
  done
done
echo
echo "logs in $results"

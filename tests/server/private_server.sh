#!/usr/bin/env bash
# A private PostgreSQL server for the tests: `start DIR` makes a cluster in
# DIR (a fresh one each time) that listens only on a socket in DIR/socket,
# with the superuser sgb and no password; `stop DIR` ends it and removes DIR.
# `halt DIR` stops it and `resume DIR` starts it again on the same data, as a
# server that goes away under a running program and comes back.
# SGB_SERVER_FSYNC=on starts it writing to the disk as a real server does
# (for benchmarks); the tests' default is off.
# The server refuses to run as root, so under root it runs as the postgres
# user that Debian's package creates.
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
options="-c listen_addresses='' -k $dir/socket -c fsync=${SGB_SERVER_FSYNC:-off} -c max_connections=60"
case "$action" in
start)
  if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir/socket"
  if [ "$(id -u)" = 0 ]; then chown -R postgres "$dir"; fi
  as_owner "$bin/initdb" -D "$dir/data" -U sgb -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "$options" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  echo "private server in $dir/socket"
  ;;
halt)
  as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  ;;
resume)
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o "$options" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  ;;
stop)
  if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  ;;
esac

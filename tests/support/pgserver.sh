#!/bin/sh
# The PostgreSQL server of the tests: a cluster of its own in a folder of the
# build, reached through a socket in that folder only (no port of the machine
# is taken), run as an unprivileged user (nobody when the tests run as root,
# since the server refuses to run as root), with nothing written to disk
# beyond what a test needs (no fsync). The tests make a database each.
#
#   pgserver.sh start FOLDER [durable]
#                               a fresh cluster, started; durable: every
#                               commit written before it is told (for the
#                               tests that stop the server as a crash would)
#   pgserver.sh stop FOLDER     stopped and removed
#   pgserver.sh halt FOLDER     stopped at once, as a crash stops it (no checkpoint); kept
#   pgserver.sh resume FOLDER   a halted cluster started again (it recovers)
set -eu

cmd=${1:?start or stop}
dir=${2:?folder}

bindir=
if command -v pg_config >/dev/null 2>&1; then
    bindir=$(pg_config --bindir)
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    for d in /usr/lib/postgresql/*/bin; do
        [ -x "$d/initdb" ] && bindir=$d
    done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "pgserver.sh: PostgreSQL is not installed (Debian: postgresql)" >&2
    exit 1
fi

# As root the server runs as nobody; otherwise as the user of the tests.
as_server() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

stop() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

run() {
    (cd / && as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null) ||
        { cat "$dir/server.log" >&2; exit 1; }
}

commit=off
sync=off
[ "${3:-}" = durable ] && commit=on
# bench: as an office's server writes, every commit on the disk before it is told.
[ "${3:-}" = bench ] && commit=on && sync=on

case "$cmd" in
start)
    stop
    mkdir -p "$dir"
    if [ "$(id -u)" = 0 ]; then
        chown nobody:nogroup "$dir"
    fi
    chmod 700 "$dir"
    # initdb runs from a folder the server's user may enter.
    (cd / && as_server "$bindir/initdb" -D "$dir/data" -U zep --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1) || { cat "$dir/initdb.log" >&2; exit 1; }
    # One role signs in with a password only, for the tests of a refused one.
    printf 'local all zep_sifreli scram-sha-256\nlocal all all trust\n' >"$dir/data/pg_hba.conf"
    cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
port = 5432
fsync = $sync
synchronous_commit = $commit
full_page_writes = $sync
max_connections = 400
shared_buffers = 32MB
max_locks_per_transaction = 128
log_min_messages = warning
EOF
    run
    echo "server in $dir"
    ;;
stop)
    stop
    ;;
halt)
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
    ;;
resume)
    run
    ;;
*)
    echo "pgserver.sh: start or stop" >&2
    exit 2
    ;;
esac

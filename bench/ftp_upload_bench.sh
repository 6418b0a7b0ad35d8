#!/bin/sh
# Uploads COUNT small pictures (1000) to a local FTP server with `lumarko apply` and with a
# shell loop of `curl -T` over the same files, in the same run, and prints both rates.
# A measurement, not a test.
#
#   LUMARKO=build/release/bin/lumarko bench/ftp_upload_bench.sh [COUNT]
set -eu
count=${1:-1000}
lumarko=${LUMARKO:-lumarko}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lmk-ftp-bench-XXXXXX")
server=""
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT INT TERM
export LUMARKO_CONFIG_DIR="$work/config" XDG_DATA_HOME="$work/data"

mkdir -p "$work/pictures" "$work/root"
n=0
while [ "$n" -lt "$count" ]; do
  cp "$here/../tests/data/samples/plain_nometa.jpg" "$work/pictures/p$n.jpg"
  n=$((n + 1))
done
/usr/bin/python3 "$here/../tests/cli/ftp_server.py" "$work/root" "$work/port" 2>/dev/null &
server=$!
while [ ! -f "$work/port" ]; do sleep 0.1; done
url="ftp://anna:secret@127.0.0.1:$(cat "$work/port")"
printf 'rules:\n  - name: up\n    actions:\n      - Action.FTPUpload: { destination: "%s/lmk", companions: [] }\n' \
  "$url" >"$work/rules.yaml"

rate() {  # rate LABEL START END
  awk -v l="$1" -v n="$count" -v s="$2" -v e="$3" \
    'BEGIN { printf "%s: %d files in %.2f s: %.0f files/s\n", l, n, e - s, n / (e - s) }'
}
start=$(date +%s.%N)
"$lumarko" apply "$work/rules.yaml" "$work/pictures" >/dev/null
end=$(date +%s.%N)
rate "lumarko apply" "$start" "$end"
[ "$(find "$work/root/lmk" -type f | wc -l)" -eq "$count" ] || echo "lumarko: files are missing" >&2

mkdir -p "$work/root/curl"
start=$(date +%s.%N)
for picture in "$work"/pictures/*.jpg; do curl -sS -T "$picture" "$url/curl/"; done
end=$(date +%s.%N)
rate "curl -T loop" "$start" "$end"

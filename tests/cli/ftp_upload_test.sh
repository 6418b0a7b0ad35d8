#!/bin/sh
# Uploads to a real FTP server on 127.0.0.1 (pyftpdlib, started here on a free port and stopped
# at the end): folders made three levels deep, companions, an existing file refused then
# overwritten, an at sign in the password that never shows, a wrong password, a closed port, a
# server that never answers, a connection dropped mid-transfer, FTPS with the same server, and
# SFTP to a local sshd when one is installed.
# Usage: ftp_upload_test.sh <path of lumarko> <samples folder>
set -u
. "$(dirname "$0")/cli_case.sh"
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyftpdlib' 2>/dev/null || { echo "SKIP: python3-pyftpdlib is missing"; exit 77; }
SERVER="$(dirname "$0")/ftp_server.py"
SECRET='p@ss:w/rd'
ESCAPED='p%40ss%3Aw%2Frd'
export LUMARKO_FTP_TIMEOUT=3
servers=""
trap 'for pid in $servers; do kill "$pid" 2>/dev/null; done; rm -rf "$WORK"' EXIT INT TERM

# serve NAME ARGS...: starts a server on $WORK/NAME; its port in $port.
serve() {
  root=$1
  shift
  mkdir -p "$WORK/$root"
  "$PYTHON" "$SERVER" "$WORK/$root" "$WORK/$root.port" --password "$SECRET" "$@" 2>"$WORK/$root.log" &
  servers="$servers $!"
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    [ -f "$WORK/$root.port" ] && break
    sleep 0.2
  done
  port=$(cat "$WORK/$root.port") || { cat "$WORK/$root.log"; exit 1; }
}
# upload NAME CODE OPTIONS DESTINATION: applies one upload rule to $WORK/pictures.
upload() {
  printf 'rules:\n  - name: up\n    actions:\n      - Action.FTPUpload: { destination: "%s"%s }\n' \
    "$4" "$3" >"$WORK/rules.yaml"
  run "$1" "$2" apply "$WORK/rules.yaml" "$WORK/pictures" --recursive
  cat "$WORK/out" "$WORK/err" >>"$WORK/terminal"
  "$LUMARKO" events >"$WORK/events" 2>&1
  cat "$WORK/events" >>"$WORK/terminal"
}

pictures plain_nometa.jpg
mkdir -p "$WORK/pictures/day2"
cp "$SAMPLES/plain_nometa.jpg" "$WORK/pictures/day2/b.jpg"
cp "$SAMPLES/sidecar_2025.xmp" "$WORK/pictures/plain_nometa.xmp"
serve root
url="ftp://anna:$ESCAPED@127.0.0.1:$port"

upload "three levels" 0 ", preserve-hierarchy: true" "$url/a/b/c"
cmp -s "$SAMPLES/plain_nometa.jpg" "$WORK/root/a/b/c/plain_nometa.jpg" || fail "three levels: image"
cmp -s "$SAMPLES/sidecar_2025.xmp" "$WORK/root/a/b/c/plain_nometa.xmp" || fail "three levels: xmp"
cmp -s "$SAMPLES/plain_nometa.jpg" "$WORK/root/a/b/c/day2/b.jpg" || fail "three levels: hierarchy"
has "announced, masked" events "Uploading \".*/plain_nometa.jpg\" to \"ftp://anna:XXXX@127.0.0.1:$port/a/b/c/plain_nometa.jpg\" using FTP\."

printf 'changed' >>"$WORK/pictures/day2/b.jpg"
upload "refused" 4 ", preserve-hierarchy: true" "$url/a/b/c"
has "refused" events "File already exists: 'ftp://anna:XXXX@127.0.0.1:$port/a/b/c/day2/b.jpg'\."
cmp -s "$SAMPLES/plain_nometa.jpg" "$WORK/root/a/b/c/day2/b.jpg" || fail "refused: file was replaced"
upload "overwritten" 0 ", preserve-hierarchy: true, overwrite: true" "$url/a/b/c"
cmp -s "$WORK/pictures/day2/b.jpg" "$WORK/root/a/b/c/day2/b.jpg" || fail "overwritten: old content"

upload "wrong password" 4 "" "ftp://anna:nope@127.0.0.1:$port/w"
has "wrong password" events "Cannot upload '.*' to 'ftp://anna:XXXX@127.0.0.1:$port/w/.*'\. ERROR_INTERNET_LOGIN_FAILURE"

closed=$("$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
upload "closed port" 4 "" "ftp://anna:$ESCAPED@127.0.0.1:$closed/w"
has "closed port" events "ERROR_INTERNET_CANNOT_CONNECT"
# No SSH server is started here: SFTP is checked for its address and its error only.
run "sftp, closed port" 1 ftp test "sftp://anna:$ESCAPED@127.0.0.1:$closed/w"
has "sftp, closed port" err "Cannot connect to 'sftp://anna:XXXX@127.0.0.1:$closed/w'\. ERROR_INTERNET_CANNOT_CONNECT"

# A server that accepts connections and never says a word: the wait ends, no hang.
"$PYTHON" -c 'import socket,time,sys; s=socket.socket(); s.bind(("127.0.0.1",0)); s.listen(8)
print(s.getsockname()[1]); sys.stdout.flush(); time.sleep(60)' >"$WORK/mute.port" &
servers="$servers $!"
sleep 0.5
start=$(date +%s)
upload "silent server" 4 "" "ftp://anna:x@127.0.0.1:$(cat "$WORK/mute.port")/w"
has "silent server" events "ERROR_INTERNET_TIMEOUT"
[ $(($(date +%s) - start)) -lt 20 ] || fail "silent server: the run took too long"

# A connection dropped mid-transfer fails that file, the run goes on, the local file stays.
rm -rf "$WORK/pictures"
mkdir -p "$WORK/pictures"
{ cat "$SAMPLES/plain_nometa.jpg"; head -c 2000000 /dev/urandom; } >"$WORK/pictures/big.jpg"
cp "$WORK/pictures/big.jpg" "$WORK/big.copy"
cp "$SAMPLES/plain_nometa.jpg" "$WORK/pictures/small.jpg"
serve dropping --drop-after 100000
upload "dropped" 4 "" "ftp://anna:$ESCAPED@127.0.0.1:$port/d"
has "dropped" events "Cannot upload '.*big.jpg' to '.*'\. ERROR_FTP_DROPPED"
cmp -s "$WORK/pictures/big.jpg" "$WORK/big.copy" || fail "dropped: the local file changed"
has "dropped: the run went on" events "Uploading \".*small.jpg\""

# FTPS: explicit TLS with a certificate of the test's own, trusted through LUMARKO_FTP_CA_FILE.
if openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null; then
  cat "$WORK/key.pem" "$WORK/cert.pem" >"$WORK/server.pem"
  serve tls --tls "$WORK/server.pem"
  upload "ftps, untrusted" 4 "" "ftps://anna:$ESCAPED@127.0.0.1:$port/t"
  has "ftps, untrusted" events "ERROR_INTERNET_INVALID_CA"
  LUMARKO_FTP_CA_FILE=$WORK/cert.pem upload "ftps" 0 "" "ftps://anna:$ESCAPED@127.0.0.1:$port/t"
  cmp -s "$WORK/pictures/big.jpg" "$WORK/tls/t/big.jpg" || fail "ftps: big.jpg"
  upload "plain ftp to a TLS-only server" 4 "" "ftp://anna:$ESCAPED@127.0.0.1:$port/p"
else
  echo "SKIP: FTPS (no openssl command to make a certificate)"
fi

# The connectivity test, the stored destinations, and no password anywhere.
run "test ok" 0 ftp test "ftp://anna:$ESCAPED@127.0.0.1:$(cat "$WORK/root.port")/a" --passive
has "test ok" out "Connectivity to 'ftp://anna:XXXX@127.0.0.1:[0-9]+/a' appears to be OK"
cat "$WORK/out" "$WORK/err" >>"$WORK/terminal"
run "test refused" 1 ftp test "ftp://anna:nope@127.0.0.1:$(cat "$WORK/root.port")/a"
has "test refused" err "Cannot connect to 'ftp://anna:XXXX@.*'\. ERROR_INTERNET_LOGIN_FAILURE"
run "raw at sign" 2 ftp test "ftp://anna:p@ss@127.0.0.1/"
has "raw at sign" err "write them as %40, %3A and %2F"
run "not ftp" 2 ftp test "http://example.com/"
has "not ftp" err "Invalid, incomplete or malformed FTP destination!"
run "recent" 0 ftp recent
same "recent" out "ftp://anna:XXXX@127.0.0.1:$(cat "$WORK/root.port")/a"
cat "$WORK/out" "$WORK/err" >>"$WORK/terminal"
run "rules check" 0 rules check "$WORK/rules.yaml"
cat "$WORK/out" >>"$WORK/terminal"
for leak in "$SECRET" "$ESCAPED" 'p@ss'; do
  ! grep -qF -- "$leak" "$WORK/terminal" || fail "the password shows: $leak"
  ! grep -rqaF -- "$leak" "$LUMARKO_CONFIG_DIR" "$XDG_DATA_HOME" || fail "the password is stored: $leak"
done
[ "$(stat -c %a "$LUMARKO_CONFIG_DIR/secret.key")" = 600 ] || fail "the key file is not 600"
# SFTP against a local sshd, when it is installed and the test runs as root (as sshd must). The
# user's own key logs in. libssh2 1.10 copies overlapping memory while it sets up a session and
# leaks key structures, so these runs ask the sanitizer to let that library be.
if [ -x /usr/sbin/sshd ] && [ "$(id -u)" = 0 ] && command -v ssh-keygen >/dev/null; then
  S=$WORK/sftp
  mkdir -p "$S/home/.ssh" "$S/up" /run/sshd
  ssh-keygen -q -t ecdsa -N '' -f "$S/hostkey"
  ssh-keygen -q -t ecdsa -N '' -f "$S/home/.ssh/id_ecdsa"
  cp "$S/home/.ssh/id_ecdsa.pub" "$S/authorized_keys"
  sport=$("$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  printf '%s\n' "Port $sport" "ListenAddress 127.0.0.1" "HostKey $S/hostkey" "PidFile $S/sshd.pid" \
    "AuthorizedKeysFile $S/authorized_keys" "StrictModes no" "UsePAM no" \
    "PasswordAuthentication no" "PermitRootLogin prohibit-password" \
    "Subsystem sftp internal-sftp" "ForceCommand internal-sftp -d $S/up" >"$S/sshd_config"
  /usr/sbin/sshd -f "$S/sshd_config" -E "$S/sshd.log" || fail "sftp: sshd did not start"
  servers="$servers $(cat "$S/sshd.pid")"
  echo "[127.0.0.1]:$sport $(cut -d' ' -f1,2 "$S/hostkey.pub")" >"$S/home/.ssh/known_hosts"
  echo "interceptor_via_lib:libssh2.so.1" >"$S/asan.supp"
  saved_home=$HOME saved_asan=${ASAN_OPTIONS-}
  export HOME="$S/home" ASAN_OPTIONS="suppressions=$S/asan.supp:detect_leaks=0"
  upload "sftp" 0 "" "sftp://root@127.0.0.1:$sport/d/e"
  cmp -s "$WORK/pictures/big.jpg" "$S/up/d/e/big.jpg" || fail "sftp: big.jpg"
  run "sftp test" 0 ftp test "sftp://root@127.0.0.1:$sport/x"
  rm "$S/home/.ssh/known_hosts"
  run "sftp, unknown host" 1 ftp test "sftp://root@127.0.0.1:$sport/x"
  export HOME="$saved_home" ASAN_OPTIONS="$saved_asan"
else
  echo "SKIP: SFTP upload (needs /usr/sbin/sshd, from openssh-server, and root)"
fi

run "forget" 0 ftp forget
finish

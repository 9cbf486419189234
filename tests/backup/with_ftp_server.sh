#!/usr/bin/env bash
# Runs one Windows test program with a local FTP server beside it: pyftpdlib on 127.0.0.1
# on a free port, with its folders under the build tree (the program sees them below
# C:\vtl-build). The server is stopped when the program ends, however it ends.
#   with_ftp_server.sh <build tree> <program name> [gtest arguments...]
set -u
build=$1; prog=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3  # Debian's python, which has python3-pyftpdlib
[ -x "$py" ] || py=python3
base="$build/ftp-peer-$prog"
rm -rf "$base"
mkdir -p "$base/root/backups" "$base/root/readonly" "$base/root/slow" "$base/control"
port=$("$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
# In a session of its own, so that stopping it takes the server process with it, and
# without our output, so that nothing of it outlives the run holding ctest's pipes.
setsid "$py" "$here/ftp_server.py" supervise "$port" "$base/root" vtl 'Pa55 word' "$base/control" \
  >/dev/null 2>&1 </dev/null &
server=$!
stop() { kill -TERM -- "-$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$base"; }
trap stop EXIT
for _ in $(seq 100); do
  "$py" -c "import socket; socket.create_connection(('127.0.0.1',$port),0.2).close()" 2>/dev/null && break
  sleep 0.1
done
export VTL_FTP_PORT=$port VTL_FTP_USER=vtl VTL_FTP_PASSWORD='Pa55 word'
export VTL_FTP_ROOT="C:\\vtl-build\\ftp-peer-$prog\\root" VTL_FTP_CONTROL="C:\\vtl-build\\ftp-peer-$prog\\control"
wine "C:\\vtl-build\\tests\\$prog.exe" "$@"

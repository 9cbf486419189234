#!/usr/bin/env bash
# Starts the real vtl.exe from a copy of the installation under Wine and checks what a
# user would see of its start: the start-up log, the folders, a second start that only
# brings the first forward, and a close that asks nothing and keeps the totals.
# Runs inside scripts/test (display, prefix and wineserver are set up there).
set -u
build=$1   # the build tree, seen as C:\vtl-build in the prefix
dist=$2    # the assembled installation folder
app="$build/itest-app"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

rm -rf "$app"
cp -r "$dist" "$app"
rm -f "$app/log.txt" "$app/vt.ini" "$app/Data/Vantrel.db"
# Totals from an older version: a 32-bit value that wrapped past 2 GB reads back as its
# unsigned value.
printf '[Report]\r\nTotalSpace2=-1294967296\r\n' > "$app/vt.ini"
exe='C:\vtl-build\itest-app\vtl.exe'

wine "$exe" >/dev/null 2>&1 &
first=$!
for _ in $(seq 1 100); do
  [ -f "$app/log.txt" ] && [ "$(grep -c . "$app/log.txt")" -ge 8 ] && break
  sleep 0.2
done
sleep 0.5

msg() { grep -m1 -i "^$1=" "$dist/Languages/english.lng" | cut -d= -f2- | tr -d '\r'; }
expected=("$(msg sLoading)" "Loading Main Window..." "$(msg sLoading1)" "$(msg sLoading2)" \
          "$(msg sLoading3)" "$(msg sLoading4)" "$(msg sLoading5)" "$(msg sLoading)")
mapfile -t lines < <(tr -d '\r' < "$app/log.txt" 2>/dev/null)
if [ "${#lines[@]}" -ne 8 ]; then
  fail "log.txt has ${#lines[@]} lines, not 8"
else
  ok=1
  for i in "${!expected[@]}"; do
    [[ "${lines[$i]}" =~ ^\[[0-9]{2}:[0-9]{2}:[0-9]{2}\](.*)$ ]] && [ "${BASH_REMATCH[1]}" = "${expected[$i]}" ] ||
      { ok=0; fail "log line $((i + 1)) is '${lines[$i]}', expected '[hh:nn:ss]${expected[$i]}'"; }
  done
  [ $ok = 1 ] && pass "log.txt holds the eight start-up lines in order"
fi

prefix_c="$WINEPREFIX/drive_c"
for d in "$app/Data" "$app/Temp" "$prefix_c/Vantrel Backups" "$prefix_c/Vantrel Recycled"; do
  [ -d "$d" ] && pass "folder $(basename "$d") exists" || fail "folder $d is missing"
done
[ -f "$app/Data/Vantrel.db" ] && pass "the data tables were created" || fail "no Data/Vantrel.db"

before=$(stat -c '%Y %s' "$app/log.txt"; md5sum < "$app/log.txt")
start=$(date +%s%N)
timeout 20 wine "$exe" >/dev/null 2>&1
rc=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
after=$(stat -c '%Y %s' "$app/log.txt"; md5sum < "$app/log.txt")
[ $rc -eq 0 ] && pass "a second start exits with 0 (${took} ms)" || fail "second start exited with $rc"
[ "$before" = "$after" ] && pass "a second start leaves log.txt alone" || fail "log.txt changed"

# Close the window as a user would; nothing was done, so no question may stop it.
wine taskkill /IM vtl.exe >/dev/null 2>&1
for _ in $(seq 1 50); do kill -0 $first 2>/dev/null || break; sleep 0.2; done
if kill -0 $first 2>/dev/null; then
  fail "vtl.exe did not close (a question was asked?)"
  kill $first 2>/dev/null
else
  wait $first
  rc=$?
  [ $rc -eq 0 ] && pass "closing exits with 0" || fail "vtl.exe exited with $rc"
fi
# (tr drops the NULs of a UTF-16 file as well as the line ends)
grep -q '^TotalSpace2=3000000000$' <(tr -d '\r\0' < "$app/vt.ini") &&
  pass "totals are written back as 64-bit numbers" || fail "vt.ini totals: $(tr -d '\r\0' < "$app/vt.ini" | grep TotalSpace2)"

if [ $failures -eq 0 ]; then echo "startup: all checks passed"; exit 0; fi
echo "startup: $failures check(s) failed"
exit 1

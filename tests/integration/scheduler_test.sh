#!/usr/bin/env bash
# Starts the real vtlsched.exe from a copy of the installation with "/startup /hide",
# checks that it takes the tray and answers the main program's
# message, lets a folder cleaner fall due on a one-minute period and checks what it did
# and what it logged, then closes it from its tray menu.
# Runs inside scripts/test (display, prefix and wineserver are set up there).
set -u
build=$1   # the build tree, seen as C:\vtl-build in the prefix
dist=$2    # the assembled installation folder
app="$build/itest-sched"
# The data lies in the prefix's own C: drive: "C:\vtl-build" is a host link, and the
# scheduler rightly refuses to empty a folder reached through one.
data="$WINEPREFIX/drive_c/itest-sched-data"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
probe() { wine 'C:\vtl-build\tests\sched_probe.exe' "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
ini_value() { tr -d '\r\0' < "$app/vtsched.ini" 2>/dev/null | sed -n "/^\[$1\]/,/^\[/p" | grep -m1 "^$2=" | cut -d= -f2-; }

rm -rf "$app" "$data"
cp -r "$dist" "$app"
mkdir -p "$data/clean/sub"
echo one > "$data/clean/a.txt"
echo two > "$data/clean/sub/b.log"
chmod a-w "$data/clean/a.txt"   # shows in Windows as read-only
mkdir -p "$data/keep" && echo stay > "$data/keep/c.txt"
# The start-up pass runs a kind-6 launcher: a batch file that leaves a mark.
printf '@echo started> "C:\\itest-sched-data\\started.txt"\r\n' > "$data/mark.cmd"
# The folder cleaner last ran 45 seconds ago on a one-minute period: due in about 15 s.
last=$(date -d '-45 seconds' '+%-m/%-d/%Y %H:%M:%S')
printf '[General]\r\nEnabled=1\r\n[Section3]\r\nEnabled=1\r\nIntervals=1\r\nTime1=1\r\nLastRun=%s\r\nParameters=C:\\itest-sched-data\\clean||\r\n[Section4]\r\nEnabled=1\r\nIntervals=6\r\nParameters=C:\\itest-sched-data\\mark.cmd|\r\n' "$last" > "$app/vtsched.ini"
exe='C:\vtl-build\itest-sched\vtlsched.exe'

wine "$exe" /startup /hide >/dev/null 2>&1 &
sched=$!
handle=0
for _ in $(seq 1 100); do
  handle=$(ini_value General Handle)
  [ -n "$handle" ] && [ "$handle" != 0 ] && break
  sleep 0.2
done
if [ -z "$handle" ] || [ "$handle" = 0 ]; then
  fail "vtsched.ini names no window handle"
  kill $sched 2>/dev/null
  exit 1
fi
pass "the window handle is in vtsched.ini"
sleep 1
[ "$(probe presence "$handle")" = 123456 ] && pass "the presence message answers 123456" || fail "no presence answer"
probe tray "$handle" >/dev/null && pass "the icon is in the notification area" || fail "no tray icon"
# "/hide" counts only as the first parameter, so this start shows the window.
probe visible "$handle" >/dev/null && pass "a start whose first parameter is not /hide shows the window" || fail "window hidden"
probe hide "$handle" >/dev/null && pass "closing the window only hides it" || fail "the window did not hide"
kill -0 $sched 2>/dev/null && pass "the program stays in the tray" || fail "closing the window ended the program"
probe tray "$handle" >/dev/null && pass "the icon stays in the notification area" || fail "no tray icon after hiding"
timeout 20 wine "$exe" /show >/dev/null 2>&1 && pass "a second start ends at once" || fail "a second start did not end"
sleep 0.5
probe visible "$handle" >/dev/null && pass "a second start brings up the running one's window" || fail "second start: window hidden"
probe hide "$handle" >/dev/null
for _ in $(seq 1 50); do [ -f "$data/started.txt" ] && break; sleep 0.2; done
[ -f "$data/started.txt" ] && pass "/startup ran the kind-6 launcher" || fail "the kind-6 launcher did not run"

[ "$(probe open "$handle")" = 1 ] && pass "the main program's message answers 1" || fail "message 3524 not answered"
probe visible "$handle" >/dev/null && pass "the message opened the configuration window" || fail "window not shown"

[ -f "$data/clean/a.txt" ] && pass "the folder cleaner waits for its period" || fail "the folder cleaner ran before its period"
for _ in $(seq 1 150); do [ -f "$data/clean/a.txt" ] || break; sleep 0.2; done
sleep 1
if [ -f "$data/clean/a.txt" ] || [ -f "$data/clean/sub/b.log" ]; then
  fail "the folder cleaner did not empty the folder"
else
  pass "the folder cleaner emptied the folder, read-only file too"
fi
[ -d "$data/clean" ] && [ -f "$data/keep/c.txt" ] && pass "the folder itself and other folders stay" || fail "too much was removed"
log=$(tr -d '\r' < "$app/vtsched.log" 2>/dev/null)
grep -q '^\[....-..-.. ..:..:..\] Folder Cleaner: 2 files, 8 bytes' <<<"$log" && pass "the run log has the run" || fail "run log: $log"
grep -q 'removed C:\\itest-sched-data\\clean\\a.txt' <<<"$log" && pass "the run log names the deleted file" || fail "run log lacks the file"

probe close "$handle" >/dev/null
for _ in $(seq 1 50); do kill -0 $sched 2>/dev/null || break; sleep 0.2; done
if kill -0 $sched 2>/dev/null; then
  fail "vtlsched.exe did not close"
  kill $sched 2>/dev/null
else
  wait $sched && pass "Close ends the program with 0" || fail "vtlsched.exe exited with $?"
fi
[ "$(ini_value General Handle)" = 0 ] && pass "the handle is 0 after the end" || fail "Handle=$(ini_value General Handle)"
[ "$(ini_value Section3 LastRun)" != "$last" ] && pass "the last run was stored" || fail "LastRun unchanged"

rm -rf "$data"
if [ $failures -eq 0 ]; then echo "scheduler: all checks passed"; exit 0; fi
echo "scheduler: $failures check(s) failed"
exit 1

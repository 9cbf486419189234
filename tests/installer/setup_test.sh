#!/usr/bin/env bash
# The setup program as a user meets it, in a fresh Wine prefix of its own (made once per
# run, so nothing of the shared test prefix or an earlier run hides a fault): a silent
# install, the files, shortcuts and uninstall entry it leaves, the installed program
# started, an update over the installation, then the silent uninstall that must take
# exactly the installed files away and keep the user's data, and the uninstall that also
# removes the data but keeps a recycle store that still holds files.
# Runs inside scripts/test (the display is set up there).
set -u
build=$1   # the build tree
dist=$2    # the assembled installation folder, with Vantrel2-Setup.exe
src=$3     # the source tree
setup="$dist/Vantrel2-Setup.exe"
[ -f "$setup" ] || { echo "skip: no $setup (makensis is installed by scripts/setup)"; exit 77; }

failures=0
fail() { echo "FAIL: $* [${SECONDS}s]"; failures=$((failures + 1)); }
pass() { echo "ok: $* [${SECONDS}s]"; }
check() { # description command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

work="$build/setup-test"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# Shortcuts made in the prefix must not become menu entries and icons on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
cleanup
mkdir -p "$work"

echo "making a fresh prefix..."
wineboot -i >/dev/null 2>&1
wineserver -w
# Windows live in Wine's virtual desktop (no window manager under Xvfb); a crash ends the
# program at once. Drive Z: (the host's /) is taken away: the setup reaches only C:.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"
wineserver -p >/dev/null 2>&1 </dev/null
echo "prefix ready [${SECONDS}s]"

c="$WINEPREFIX/drive_c"
mkdir -p "$c/setup"
cp "$setup" "$c/setup/"
inst="$c/Program Files/Vantrel 2"
inst_win='C:\Program Files\Vantrel 2'
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantrel 2"
desktop="$c/users/Public/Desktop"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel 2'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# What must be installed: the payload of installation/, the programs and the help files
# of the assembled folder, and the uninstaller.
mapfile -t payload < <({ (cd "$src/installation" && find . -type f | sed 's|^\./||')
                         printf '%s\n' vtl.exe vtlsched.exe pwrdn.exe Help.chm Vantrel.chm; } | sort)
source_of() { [ -f "$src/installation/$1" ] && echo "$src/installation/$1" || echo "$dist/$1"; }
files_in() { (cd "$1" 2>/dev/null && find . -type f | sed 's|^\./||' | sort); }

run_setup() { wine 'C:\setup\Vantrel2-Setup.exe' /S >/dev/null 2>&1 </dev/null; }
# The uninstaller copies itself to the temporary folder and runs from there, so the call
# returns at once; it is done when its last step, the uninstall entry, is gone.
run_uninstall() {
  wine "$inst_win\\uninstall.exe" /S "$@" >/dev/null 2>&1 </dev/null
  local i
  for i in $(seq 1 150); do
    wine reg query "$uninstall_key" >/dev/null 2>&1 || { sleep 1; return 0; }
    sleep 0.2
  done
  return 1
}
reg_value() { # key value -> data
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
ini_value() { (tr -d '\r\0' < "$1") 2>/dev/null | sed -n "s/^$2=//p" | head -1; }
lnk_points_to() { [ -f "$1" ] && tr -d '\0' < "$1" | grep -qF "$2"; }
gone() { ! kill -0 "$1" 2>/dev/null; }
wait_for() { # seconds command...
  local n=$(($1 * 5)); shift
  while [ $n -gt 0 ]; do "$@" && return 0; sleep 0.2; n=$((n - 1)); done
  return 1
}

# --- silent install ----------------------------------------------------------------------
run_setup
check "silent install exits with 0" test $? -eq 0
got=$(files_in "$inst")
expected=$(printf '%s\n' "${payload[@]}" uninstall.exe | sort)
if [ "$got" = "$expected" ]; then
  pass "the installation folder holds exactly the payload and the uninstaller"
else
  fail "installed files differ:"; diff <(echo "$expected") <(echo "$got") | sed 's/^/  /'
fi
same=1
for f in "${payload[@]}"; do cmp -s "$(source_of "$f")" "$inst/$f" || { same=0; fail "$f differs from the build"; }; done
[ $same = 1 ] && pass "every installed file is the built one"

check "Start menu: program" lnk_points_to "$menu/Vantrel 2.lnk" 'Vantrel 2\vtl.exe'
check "Start menu: scheduler" lnk_points_to "$menu/Vantrel 2 Scheduler.lnk" 'Vantrel 2\vtlsched.exe'
check "Start menu: help" lnk_points_to "$menu/Vantrel 2 Help.lnk" 'Vantrel 2\Help.chm'
check "Start menu: uninstaller" lnk_points_to "$menu/Uninstall Vantrel 2.lnk" 'Vantrel 2\uninstall.exe'
check "desktop shortcut (chosen by default)" lnk_points_to "$desktop/Vantrel 2.lnk" 'Vantrel 2\vtl.exe'

check "uninstall entry: DisplayName" test "$(reg_value "$uninstall_key" DisplayName)" = "Vantrel 2"
check "uninstall entry: DisplayVersion" grep -qE '^[0-9]+\.[0-9]+\.[0-9]+$' <<<"$(reg_value "$uninstall_key" DisplayVersion)"
check "uninstall entry: Publisher" test -n "$(reg_value "$uninstall_key" Publisher)"
check "uninstall entry: DisplayIcon" test "$(reg_value "$uninstall_key" DisplayIcon)" = "$inst_win\\vtl.exe,0"
check "uninstall entry: UninstallString quoted" \
  test "$(reg_value "$uninstall_key" UninstallString)" = "\"$inst_win\\uninstall.exe\""
check "uninstall entry: QuietUninstallString" \
  test "$(reg_value "$uninstall_key" QuietUninstallString)" = "\"$inst_win\\uninstall.exe\" /S"
size=$(reg_value "$uninstall_key" EstimatedSize)
payload_kb=$(( $(cd "$inst" && cat "${payload[@]}" | wc -c) / 1024 ))
check "uninstall entry: EstimatedSize ($((size)) KB) is the payload's ($payload_kb KB)" \
  test $((size)) -ge $payload_kb -a $((size)) -le $((payload_kb + ${#payload[@]}))

# --- the installed program starts ---------------------------------------------------------
wine "$inst_win\\vtl.exe" >/dev/null 2>&1 </dev/null &
vtl=$!
log_complete() { [ "$( (tr -d '\r' < "$inst/log.txt") 2>/dev/null | grep -c .)" -ge 8 ]; }
check "the installed vtl.exe writes its start-up log" wait_for 30 log_complete
sleep 0.5
wine taskkill /IM vtl.exe >/dev/null 2>&1
wait_for 15 gone $vtl || { fail "vtl.exe did not close"; kill $vtl 2>/dev/null; }
wait $vtl 2>/dev/null
check "its settings and tables are made beside it" test -f "$inst/vt.ini" -a -f "$inst/Data/Vantrel.db"
check "its recycle store and backup folder are made on C:" \
  test -f "$c/Vantrel Recycled/RecoveryFiles.db" -a -d "$c/Vantrel Backups"

# --- update over the installation ----------------------------------------------------------
# The user's files, and a shipped file that an older version had in another form.
printf '[General]\r\nLang=english\r\n[Report]\r\nTotalSpace2=12345\r\n' > "$inst/vt.ini"
printf '[General]\r\nEnabled=1\r\n' > "$inst/vtsched.ini"
echo "older text" > "$inst/Languages/english.lng"
user_sums=$(cd "$inst" && md5sum vt.ini vtsched.ini Data/Vantrel.db)
run_setup
check "update exits with 0" test $? -eq 0
check "update keeps the settings and tables" test "$(cd "$inst" && md5sum vt.ini vtsched.ini Data/Vantrel.db)" = "$user_sums"
check "update replaces the shipped files" cmp -s "$src/installation/Languages/english.lng" "$inst/Languages/english.lng"

# --- silent uninstall keeps the data ------------------------------------------------------
mkdir -p "$c/Vantrel Backups/Registry"
echo "REGEDIT4" > "$c/Vantrel Backups/Registry/20261213170000.reg"
echo "a securely deleted file" > "$c/Vantrel Recycled/20261213170001"
wine "$inst_win\\vtlsched.exe" /hide >/dev/null 2>&1 </dev/null &
sched=$!
sched_up() { h=$(ini_value "$inst/vtsched.ini" Handle); [ -n "$h" ] && [ "$h" != 0 ]; }
check "the scheduler runs before the uninstall" wait_for 30 sched_up
wine reg add "$run_key" /v "Vantrel Scheduler" /d "\"$inst_win\\vtlsched.exe\" /startup" /f >/dev/null 2>&1
user_files=$(files_in "$inst" | grep -vxF -f <(printf '%s\n' "${payload[@]}" uninstall.exe))
run_uninstall
check "silent uninstall ends" test $? -eq 0
check "the uninstaller closed the running scheduler" wait_for 10 gone $sched
check "the scheduler saved its state as it closed" test "$(ini_value "$inst/vtsched.ini" Handle)" = 0
kill $sched 2>/dev/null; wait $sched 2>/dev/null
left=$(files_in "$inst")
if [ "$left" = "$user_files" ]; then
  pass "exactly the installed files are gone; the user's files stay ($(echo $left))"
else
  fail "after uninstall:"; diff <(echo "$user_files") <(echo "$left") | sed 's/^/  /'
fi
check "no emptied folder of the installation is left" \
  test -z "$(cd "$inst" && find . -mindepth 1 -type d -empty ! -name Temp)"
check "vt.ini and the tables are untouched" test "$(cd "$inst" && md5sum vt.ini Data/Vantrel.db)" = \
  "$(grep -v vtsched.ini <<<"$user_sums")"
check "registry backups stay" test -f "$c/Vantrel Backups/Registry/20261213170000.reg"
check "the recycle store stays" test -f "$c/Vantrel Recycled/20261213170001" -a -f "$c/Vantrel Recycled/RecoveryFiles.db"
check "the Start menu folder is gone" test ! -e "$menu"
check "the desktop shortcut is gone" test ! -e "$desktop/Vantrel 2.lnk"
check "the uninstall entry is gone" bash -c "! wine reg query '$uninstall_key' >/dev/null 2>&1"
check "the scheduler's logon value is gone" test -z "$(reg_value "$run_key" "Vantrel Scheduler")"

# --- uninstall with the remove-data choice --------------------------------------------------
run_setup
check "reinstall over the kept data exits with 0" test $? -eq 0
run_uninstall /REMOVEDATA
check "/REMOVEDATA uninstall ends" test $? -eq 0
check "/REMOVEDATA removes the installation folder with settings, tables and logs" test ! -e "$inst"
check "/REMOVEDATA removes the backups folder" test ! -e "$c/Vantrel Backups"
check "a recycle store that holds files is kept without a question (silent)" \
  test -f "$c/Vantrel Recycled/20261213170001" -a -f "$c/Vantrel Recycled/RecoveryFiles.db"

rm "$c/Vantrel Recycled/20261213170001"
run_setup
run_uninstall /REMOVEDATA
check "/REMOVEDATA removes a recycle store that holds only its table" test ! -e "$c/Vantrel Recycled"
check "nothing else is left in C:'s root by the product" \
  bash -c "! ls '$c' | grep -qi vantrel"

if [ $failures -eq 0 ]; then echo "setup: all checks passed"; exit 0; fi
echo "setup: $failures check(s) failed"
exit 1

#!/usr/bin/env bash
# Every library the shipped programs import is either part of every Windows or shipped with
# them: a missing one stops the program before its first line, with nothing in its log.
# (Wine carries some libraries that Windows does not, so a start under Wine proves nothing.)
set -u
dist=$1       # the assembled installation folder
objdump=$2    # the toolchain's objdump
failures=0
# The system's own libraries, as every supported Windows has them.
system="advapi32 comctl32 comdlg32 crypt32 gdi32 kernel32 mpr msimg32 msvcrt netapi32 ole32
        oleacc oleaut32 shell32 shlwapi user32 version wininet"
for exe in "$dist"/*.exe; do
  while read -r dll; do
    base=$(basename "${dll,,}" .dll)
    if [[ " ${system//$'\n'/ } " == *" $base "* ]]; then continue; fi
    if [ -e "$dist/$dll" ] || ls "$dist" | grep -qix "$dll"; then continue; fi
    echo "FAIL: $(basename "$exe") imports $dll, which is neither a system library nor shipped"
    failures=$((failures + 1))
  done < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
[ "$failures" -eq 0 ] && echo "ok: every import of $(ls "$dist"/*.exe | wc -l) programs is found"
exit $(( failures > 0 ))

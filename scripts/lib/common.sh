# Shared by the scripts: paths, the build, the project-local Wine prefix and the displays.
# Sourced, not run.
VTL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
VTL_BUILD=${VTL_BUILD:-$VTL_ROOT/build}
export WINEPREFIX=${WINEPREFIX:-$VTL_BUILD/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts while the prefix is made, and no menu entries,
# desktop files or icons on the host for the shortcuts the setup makes in the prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export WINEARCH=win64

vtl_build() {
  if [ "${VTL_SKIP_SETUP:-0}" != 1 ]; then "$VTL_ROOT/scripts/setup"; fi
  if [ ! -f "$VTL_BUILD/CMakeCache.txt" ]; then
    cmake -S "$VTL_ROOT" -B "$VTL_BUILD" -G "Unix Makefiles" \
      -DCMAKE_TOOLCHAIN_FILE="$VTL_ROOT/cmake/mingw-w64.cmake" >/dev/null
  fi
  cmake --build "$VTL_BUILD" -j"$(nproc)" -- --no-print-directory -s
}

# The test prefix: C: is the prefix's own drive; D: a second fixed disk, E: a CD-ROM,
# F: a removable drive and G: a network drive, each backed by a folder of the build tree,
# so drive-type rules are exercised against real drives.
vtl_prefix() {
  local stamp="$WINEPREFIX/.vtl-configured-2"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  if [ ! -f "$stamp" ]; then
    local l t
    for l in d:hd e:cdrom f:floppy g:network; do
      t=${l#*:}; l=${l%%:*}
      mkdir -p "$VTL_BUILD/drives/$l"
      ln -sfn "$VTL_BUILD/drives/$l" "$WINEPREFIX/dosdevices/$l:"
      wine reg add 'HKLM\Software\Wine\Drives' /v "$l:" /d "$t" /f >/dev/null 2>&1
    done
    # Windows live inside one virtual-desktop window: there is no window manager under
    # Xvfb, and without one every hide or show waits for a reply that never comes.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    # A crashing program ends at once instead of waiting on Wine's crash dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
    touch "$stamp"
  fi
  # The file kinds Windows has and Wine's own set lacks: programs and icon files show
  # their own picture (the shell reads it from the file through DefaultIcon "%1").
  local kinds="$WINEPREFIX/.vtl-file-kinds"
  if [ ! -f "$kinds" ]; then
    wine reg add 'HKLM\Software\Classes\.exe' /d exefile /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Classes\.ico' /d icofile /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Classes\icofile' /d Icon /f >/dev/null 2>&1
    wine reg add 'HKLM\Software\Classes\icofile\DefaultIcon' /d '%1' /f >/dev/null 2>&1
    wineserver -w
    touch "$kinds"
  fi
}

# The installation as a user has it: dist/ seen as "C:\Program Files\Vantrel 2", so the
# program's drive is C: (and its "Vantrel Backups" folder lands in the prefix, not in /).
VTL_APP_WIN='C:\Program Files\Vantrel 2'
# The build tree is "C:\vtl-build" for the same reason: test programs create the
# program's folders beside themselves and at the root of their drive.
vtl_install_link() {
  mkdir -p "$WINEPREFIX/drive_c/Program Files"
  ln -sfn "$VTL_ROOT/dist" "$WINEPREFIX/drive_c/Program Files/Vantrel 2"
  ln -sfn "$VTL_BUILD" "$WINEPREFIX/drive_c/vtl-build"
}

# One persistent wineserver for a whole run: every Wine process start is then quick.
# Wine's own services start with the first program of a prefix and inherit its output;
# starting them here, with output sent to /dev/null, keeps ctest from waiting on them.
# When a server already serves the prefix (a run that is still going, or one left over),
# `wineserver -p` exits non-zero; that server is used as it is and left running at the
# end, since it is not this script's to stop.
vtl_wineserver_start() {
  if wineserver -p >/dev/null 2>&1 </dev/null; then
    VTL_WINESERVER_OURS=1
  else
    echo "note: a wineserver already serves $WINEPREFIX; using it and leaving it running" >&2
  fi
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}
vtl_wineserver_stop() {
  if [ "${VTL_WINESERVER_OURS:-0}" = 1 ]; then wineserver -k >/dev/null 2>&1 || true; fi
}

# Starts Xvfb on the first free display (screen size WxH as the second argument) and
# exports DISPLAY; VTL_XVFB_PID names it.
vtl_xvfb_start() {
  local n=${1:-90}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${2:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
  VTL_XVFB_PID=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.1; done
  echo "Xvfb did not start on :$n" >&2
  return 1
}
vtl_xvfb_stop() {
  [ -n "${VTL_XVFB_PID:-}" ] || return 0
  kill "$VTL_XVFB_PID" 2>/dev/null
  wait "$VTL_XVFB_PID" 2>/dev/null || true
}

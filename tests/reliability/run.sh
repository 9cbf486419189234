#!/usr/bin/env bash
# Runs the reliability tests under Wine with what they need from the Linux side, and
# takes it all down again however the run ends:
# - a 4 MiB tmpfs under the build tree mapped as drive H: of the test prefix (the full
#   disk); where mounting is refused the full-disk cases are skipped and say why;
# - the round trip's folder D:\vtl-roundtrip, whose encrypted ZIP is extracted here with
#   Info-ZIP and compared with the sources, byte for byte.
#   run.sh <build tree> <program name> [gtest arguments...]
set -u
build=$1; prog=$2; shift 2
prefix=${WINEPREFIX:-$build/wineprefix}
small="$build/drives/full"
link="$prefix/dosdevices/h:"
share="$build/drives/d/vtl-roundtrip"
mounted=0

cleanup() {
  rm -f "$link"
  if [ "$mounted" = 1 ]; then umount "$small" 2>/dev/null || umount -l "$small"; fi
  rm -rf "$share"
}
trap cleanup EXIT

mkdir -p "$small" "$share"
# A mount left over by a run that was killed before its clean-up.
mountpoint -q "$small" && umount "$small"
if why=$(mount -t tmpfs -o size=4m,mode=0777 vtl-full "$small" 2>&1); then
  mounted=1
  ln -sfn "$small" "$link"
  export VTL_FULL_DRIVE='H:'
else
  export VTL_FULL_DRIVE_WHY="mounting a tmpfs was refused: ${why:-no reason given}"
  echo "full-disk cases skipped: $VTL_FULL_DRIVE_WHY"
fi
export VTL_ROUNDTRIP_DIR='D:\vtl-roundtrip'

wine "C:\\vtl-build\\tests\\$prog.exe" "$@"
status=$?

zip="$share/infozip.zip"
if [ -f "$zip" ]; then
  if ! command -v unzip >/dev/null; then
    echo "FAIL: unzip is not installed"; status=1
  elif ! LC_ALL=C.UTF-8 unzip -qq -P "$(cat "$share/infozip.password")" "$zip" -d "$share/unzipped"; then
    echo "FAIL: Info-ZIP could not extract the round trip's archive"; status=1
  elif ! diff -r "$share/unzipped/vtl-roundtrip/src" "$share/src" >/dev/null; then
    echo "FAIL: Info-ZIP extracted other bytes than the sources:"
    diff -rq "$share/unzipped/vtl-roundtrip/src" "$share/src" | head -20
    status=1
  else
    echo "ok: Info-ZIP extracted every file of the encrypted round-trip archive byte for byte" \
         "($(find "$share/src" -type f | wc -l) files)"
  fi
fi
exit $status

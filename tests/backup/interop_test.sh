#!/usr/bin/env bash
# Archives written by our routine under Wine must open in the tools users have: Info-ZIP
# (unzip) and 7-Zip. The Windows helper writes them; this script checks them on the Linux
# side. Runs inside scripts/test (prefix and wineserver are set up there).
# VTL_INTEROP_LARGE=0 leaves out the archives with a file over 4 GiB.
set -u
build=$1   # the build tree, seen as C:\vtl-build in the prefix
# The archives are written in the prefix's own C: drive: "C:\vtl-build" is a host link,
# and an archive is never put in place through a link.
out="$WINEPREFIX/drive_c/itest-backup"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() { local what=$1; shift; if "$@" >/dev/null 2>&1; then pass "$what"; else fail "$what"; fi; }
refuse() { local what=$1; shift; if "$@" >/dev/null 2>&1; then fail "$what"; else pass "$what"; fi; }
export LC_ALL=C.UTF-8

for tool in unzip 7z; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
large=()
[ "${VTL_INTEROP_LARGE:-1}" = 1 ] && large=(--large)
wine 'C:\vtl-build\tests\backup_interop_writer.exe' 'C:\itest-backup' "${large[@]}" 2>&1 | tr -d '\r'
[ "${PIPESTATUS[0]}" -eq 0 ] && pass "the writer made every archive" || fail "the writer reported a failure"

root='itest-backup/src'       # member names: the path below the drive root
winroot='C:\itest-backup\src'  # list lines: the full source paths
uname='Grüße/日本語.txt'
wname='Grüße\日本語.txt'
members_of() { unzip -Z1 "$out/$1" 2>/dev/null; }
list_text() {  # the list member as our routine must write it: UTF-8, BOM, CR LF
  printf '\xEF\xBB\xBF'
  for p in 'Data\a.txt' "Data\\$wname" 'Data\Grüße' 'Data\sub\b.bin' 'Data\sub' 'Data\empty' 'Other\a.txt'; do
    printf '%s\\%s\r\n' "$winroot" "$p"
  done
}
same_tree() {  # extracted tree $1 against the sources
  local x=$1
  cmp -s "$x/$root/Data/a.txt" "$out/src/Data/a.txt" && cmp -s "$x/$root/Data/sub/b.bin" "$out/src/Data/sub/b.bin" &&
    cmp -s "$x/$root/Data/$uname" "$out/src/Data/$uname" && cmp -s "$x/$root/Other/a.txt" "$out/src/Other/a.txt" &&
    [ -d "$x/$root/Data/empty" ]
}

all=(plain.zip backup.zip secret.zip secret_utf8.zip stored.zip stored_secret.zip update.zip)
[ ${#large[@]} -gt 0 ] && all+=(large.zip large_secret.zip)
for z in "${all[@]}"; do
  [ -f "$out/$z" ] || { fail "$z was not written"; continue; }
  pw=()
  case $z in secret.zip|stored_secret.zip|large_secret.zip) pw=(-P 's3cret pass');; secret_utf8.zip) pw=(-P 'pässwörd');; update.zip) pw=(-P first);; esac
  check "$z passes unzip -t" unzip -tqq "${pw[@]}" "$out/$z"
  p7=()
  [ ${#pw[@]} -gt 0 ] && p7=("-p${pw[1]}")
  check "$z passes 7z t" 7z t "${p7[@]}" "$out/$z"
done

# A plain ZIP: file names only, no list.
[ "$(members_of plain.zip | sort | tr '\n' ' ')" = "a.txt b.bin " ] && pass "plain.zip holds a.txt and b.bin without folders" ||
  fail "plain.zip members: $(members_of plain.zip | tr '\n' ' ')"

# A backup: folders below the drive root, UTF-8 names, the list member at the root.
expected_members="$root/Data/a.txt
$root/Data/$uname
$root/Data/Grüße/
$root/Data/sub/b.bin
$root/Data/sub/
$root/Data/empty/
$root/Other/a.txt
~backupfilelist.tmp"
[ "$(members_of backup.zip)" = "$expected_members" ] && pass "backup.zip members, in order, as Info-ZIP reads their names" ||
  fail "backup.zip members: $(members_of backup.zip | tr '\n' '|')"
7z l -slt "$out/backup.zip" | grep -qxF "Path = $root/Data/$uname" && pass "7-Zip reads the non-ASCII name" ||
  fail "7-Zip shows: $(7z l -slt "$out/backup.zip" | grep '^Path = .*txt' | tr '\n' '|')"
x="$out/x-backup"; mkdir -p "$x"
unzip -qq "$out/backup.zip" -d "$x" </dev/null >/dev/null 2>&1
same_tree "$x" && pass "backup.zip extracts to the same files (Info-ZIP)" || fail "backup.zip extracted differently"
x="$out/x-backup7"; mkdir -p "$x"
7z x -y -o"$x" "$out/backup.zip" >/dev/null 2>&1
same_tree "$x" && pass "backup.zip extracts to the same files (7-Zip)" || fail "backup.zip extracted differently by 7-Zip"
cmp -s <(unzip -p "$out/backup.zip" '~backupfilelist.tmp') <(list_text) && pass "the list member holds the full paths, UTF-8, CR LF" ||
  fail "list member: $(unzip -p "$out/backup.zip" '~backupfilelist.tmp' | od -c | head -3)"

# Encrypted backups: every file needs the password, the list does not.
for z in secret.zip secret_utf8.zip stored_secret.zip; do
  case $z in secret_utf8.zip) good='pässwörd';; *) good='s3cret pass';; esac
  refuse "$z refuses a wrong password (Info-ZIP)" unzip -tqq -P wrong "$out/$z"
  refuse "$z refuses a wrong password (7-Zip)" 7z t -pwrong "$out/$z"
  x="$out/x-$z"; mkdir -p "$x"
  unzip -qq -P "$good" "$out/$z" -d "$x" </dev/null >/dev/null 2>&1
  same_tree "$x" && pass "$z extracts with its password (Info-ZIP)" || fail "$z did not extract with its password"
  x="$out/x7-$z"; mkdir -p "$x"
  7z x -y -p"$good" -o"$x" "$out/$z" >/dev/null 2>&1
  same_tree "$x" && pass "$z extracts with its password (7-Zip)" || fail "$z did not extract with its password (7-Zip)"
  cmp -s <(unzip -p "$out/$z" '~backupfilelist.tmp' </dev/null 2>/dev/null) <(list_text) &&
    pass "$z: the list member reads without the password" || fail "$z: the list member needs a password"
  enc=$(7z l -slt "$out/$z" | awk '/^Path = /{p=substr($0,8)} /^Folder = +/{d[p]=1} /^Encrypted = /{print p "=" substr($0,13)}')
  bad=$(echo "$enc" | awk -F= '($1=="~backupfilelist.tmp" && $2!="-") || ($1!="~backupfilelist.tmp" && $1 !~ /\/$/ && $1 !~ /(Grüße|sub|empty)$/ && $2!="+")')
  [ -z "$bad" ] && pass "$z: files encrypted, list not (7-Zip's view)" || fail "$z encryption flags: $bad"
done
x="$out/x-nopw"; mkdir -p "$x"
unzip -qq -P '' "$out/secret.zip" -d "$x" </dev/null >/dev/null 2>&1
[ -f "$x/~backupfilelist.tmp" ] && ! cmp -s "$x/$root/Data/a.txt" "$out/src/Data/a.txt" &&
  pass "without the password only the list comes out" || fail "secret.zip gave away a file without its password"

# Level 0 stores.
for z in stored.zip stored_secret.zip; do
  methods=$(unzip -v "$out/$z" | awk 'NR>3 && $2 ~ /^(Stored|Defl:.)$/ {print $2}' | sort -u | tr '\n' ' ')
  [ "$methods" = "Stored " ] && pass "$z: every member is Stored" || fail "$z methods: $methods"
done
methods=$(unzip -v "$out/backup.zip" | awk 'NR>3 && $2 ~ /^Defl/ {print $2}' | sort -u | tr '\n' ' ')
[ -n "$methods" ] && pass "backup.zip deflates ($methods)" || fail "backup.zip has no deflated member"

# A second backup to the same path: the earlier member stays, the list names the new files.
[ "$(members_of update.zip | tr '\n' ' ')" = "$root/Data/sub/b.bin $root/Data/a.txt $root/Other/a.txt ~backupfilelist.tmp " ] &&
  pass "update.zip keeps the first backup's members and adds the second's" || fail "update.zip: $(members_of update.zip | tr '\n' ' ')"
cmp -s <(unzip -p -P first "$out/update.zip" "$root/Data/a.txt" </dev/null) "$out/src/Data/a.txt" &&
  pass "update.zip: the carried-over member still opens with its password" || fail "update.zip: carried-over member broken"
cmp -s <(unzip -p "$out/update.zip" '~backupfilelist.tmp') <(printf '\xEF\xBB\xBF%s\\Data\\sub\\b.bin\r\n' "$winroot") &&
  pass "update.zip: the list names only the latest files" || fail "update.zip list: $(unzip -p "$out/update.zip" '~backupfilelist.tmp' | od -c | head -2)"

# Over 4 GiB: zip64 sizes and offsets.
if [ ${#large[@]} -gt 0 ]; then
  [ "$(stat -c %s "$out/large.zip")" -gt 4294967296 ] && pass "large.zip itself is over 4 GiB" ||
    fail "large.zip is only $(stat -c %s "$out/large.zip") bytes"
  for z in large.zip large_secret.zip; do
    size=$(unzip -Zl "$out/$z" "$root/big.bin" 2>/dev/null | awk '{print $4; exit}')
    [ "$size" = "$(stat -c %s "$out/src/big.bin")" ] && pass "$z: the large member has its full size ($size)" || fail "$z large size: $size"
    pw=(); [ $z = large_secret.zip ] && pw=(-P 's3cret pass')
    tail_bytes=$(unzip -p "${pw[@]}" "$out/$z" "$root/big.bin" </dev/null | tail -c 4)
    [ "$tail_bytes" = "END!" ] && pass "$z: the large member's last bytes come back" || fail "$z: large member tail '$tail_bytes'"
    cmp -s <(unzip -p "${pw[@]}" "$out/$z" "$root/Data/a.txt" </dev/null) "$out/src/Data/a.txt" &&
      pass "$z: the member after the large one comes back" || fail "$z: member after the large one broken"
  done
fi

rm -rf "$out"
if [ $failures -eq 0 ]; then echo "backup interop: all checks passed"; exit 0; fi
echo "backup interop: $failures check(s) failed"
exit 1

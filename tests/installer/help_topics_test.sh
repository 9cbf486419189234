#!/usr/bin/env bash
# Every help topic the programs open must be in the compiled help file, and every link in
# the help must lead somewhere: a missing page shows the user an error instead of help.
# The topic paths are read from the sources, so a new topic button is checked at once.
set -u
src=$1    # the source tree
dist=$2   # the assembled installation folder
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

listing() { 7z l -slt "$1" 2>/dev/null | sed -n 's/^Path = //p' | tr '\\' '/'; }

# Topic strings of the main program: "::/<path>" in any source file.
mapfile -t topics < <(grep -rhoE '"::/[^"]+"' "$src/src" | tr -d '"' | sed 's|^::/||' | sort -u)
[ ${#topics[@]} -gt 0 ] || fail "no help topics found in the sources (has the form of the calls changed?)"

# Help files the programs open: OpenHelp() is the main program's Help.chm; OpenHelpFile
# names its file.
mapfile -t chms < <({ echo Help.chm; grep -rhoE 'OpenHelpFile\(L"[^"]+\.chm"' "$src/src" |
                      sed 's/.*L"//; s/"$//'; } | sort -u)
for chm in "${chms[@]}"; do
  file="$dist/$chm"
  if [ ! -f "$file" ]; then fail "$chm is not in the installation folder"; continue; fi
  list=$(listing "$file")
  project=$(find "$src/help/" -name "${chm%.chm}.hhp" | head -1)
  default=$(sed -n 's/^Default topic=//p' "$project" | tr -d '\r')
  grep -qxF "$default" <<<"$list" && pass "$chm opens at its default topic $default" ||
    fail "$chm lacks its default topic '$default'"
  for part in hhc:contents hhk:index; do
    grep -qxF "${chm%.chm}.${part%:*}" <<<"$list" && pass "$chm has its ${part#*:}" ||
      fail "$chm has no ${part#*:} (.${part%:*})"
  done
  # Every link inside: contents and index entries and the topics' own links.
  mkdir -p "$work/$chm" && (cd "$work/$chm" && 7z x -y "$file" >/dev/null)
  broken=0
  while IFS= read -r page; do
    dir=$(dirname "$page")
    while IFS= read -r link; do
      target=${link%%#*}
      case "$target" in ''|http:*|https:*|mailto:*) continue ;; esac
      case "$page" in *.hhc|*.hhk) dir=. ;; esac
      [ -f "$work/$chm/$dir/$target" ] || { fail "$chm: $page links to missing $target"; broken=1; }
    done < <(grep -oE '(href|value)="[^"]+\.(htm|css)(#[^"]*)?"' "$work/$chm/$page" |
             sed -E 's/^(href|value)="//; s/"$//')
  done < <(cd "$work/$chm" && find . -name '*.htm' -o -name '*.hhc' -o -name '*.hhk' | sed 's|^\./||')
  [ $broken = 0 ] && pass "$chm: every link leads to a page of the file"
done

list=$(listing "$dist/Help.chm")
missing=0
for t in "${topics[@]}"; do
  grep -qxF "$t" <<<"$list" || { fail "Help.chm lacks the topic $t that the program opens"; missing=1; }
done
[ $missing = 0 ] && pass "Help.chm holds every topic path the program opens (${#topics[@]})"

[ -s "$dist/feedback.htm" ] && pass "feedback.htm is in the installation folder" ||
  fail "feedback.htm is missing"

if [ $failures -eq 0 ]; then echo "help topics: all checks passed"; exit 0; fi
echo "help topics: $failures check(s) failed"
exit 1

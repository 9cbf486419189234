#!/usr/bin/env bash
# The filled report page must render in a real browser engine, and a file name with
# markup must stay text: our writer fills the shipped template under Wine, headless
# Chromium renders it into build/screenshots/report_page.png and dumps its DOM.
# Runs inside scripts/test (prefix and wineserver are set up there). Exit 77: skipped.
set -u
build=$1 src=$2
out="$build/itest-report"
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIP: chromium is not installed (scripts/setup installs it)"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out/Data" "$build/screenshots"
cp -r "$src/installation/Data/Template" "$out/Data/"
wine 'C:\vtl-build\tests\report_page_writer.exe' 'C:\vtl-build\itest-report' 2>&1 | tr -d '\r'
page="$out/Temp/Report.htm"
[ -f "$page" ] || { echo "FAIL: no report written"; exit 1; }

flags=(--headless --no-sandbox --disable-gpu --no-first-run --disable-dev-shm-usage
       --user-data-dir="$out/profile" --allow-file-access-from-files)
shot="$build/screenshots/report_page.png"
rm -f "$shot"
# The browser keeps crash reports and settings under the user's home whatever the profile
# folder says: it gets a home of its own in the build tree.
browse() {
  mkdir -p "$out/home"
  HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_CACHE_HOME="$out/home/.cache" \
    timeout 120 "$chromium" "${flags[@]}" "$@"
}
browse --window-size=800,1100 --screenshot="$shot" "file://$page" >/dev/null 2>&1
browse --dump-dom "file://$page" >"$out/dom.html" 2>/dev/null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ -s "$shot" ] && echo "ok: rendered $shot ($(stat -c %s "$shot") bytes)" || fail "no screenshot"
# Eleven pictures of the template, and none from the file name.
imgs=$(grep -o '<img' "$out/dom.html" | wc -l)
[ "$imgs" = 11 ] && echo "ok: 11 pictures in the page" || fail "$imgs pictures in the page"
grep -q '&lt;img src=x onerror=alert(1)&gt;.tmp' "$out/dom.html" && echo "ok: the hostile name is text" ||
  fail "the hostile name is not shown as text"
grep -q 'Tom &amp; Jerry' "$out/dom.html" && echo "ok: ampersand kept" || fail "ampersand"
grep -q '%s' "$out/dom.html" && fail "a marker was left" || echo "ok: every marker filled"
rm -rf "$out"
exit $failures

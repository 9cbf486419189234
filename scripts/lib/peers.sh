# Cross-builds the benchmarks' measuring peers from Debian's sources (sourced by
# scripts/setup --peers, which defines fetch_source). Each peer lands in the cache once;
# a failure is said and only that comparison is skipped by scripts/bench.

# The upstream tarball of a package as Debian ships it, unpacked without Debian's changes.
fetch_orig() { # package -> source tree in $2
  local pkg=$1 dest=$2 tmp orig
  tmp=$(mktemp -d)
  ( cd "$tmp" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1 ) || true
  orig=$(ls "$tmp"/*.orig.tar.* 2>/dev/null | head -n 1)
  [ -n "$orig" ] || { rm -rf "$tmp"; return 1; }
  rm -rf "$dest"; mkdir -p "$dest"
  tar -xf "$orig" -C "$dest" --strip-components=1
  rm -rf "$tmp"
}

# Debian's patched source where it can be had; the mirror has answered 404 for zip's
# changes, and then the upstream tarball serves.
fetch_source_or_orig() { fetch_source "$1" "$2" 2>/dev/null || fetch_orig "$1" "$2"; }

peer_ok() { [ -f "$1" ] && echo "setup: built $(basename "$1")"; }

build_jdupes() { # deps
  local deps=$1 shim
  [ -f "$deps/jdupes/jdupes.exe" ] && return 0
  echo "setup: cross-building jdupes.exe (benchmark peer)"
  fetch_source jdupes "$deps/jdupes-src" || { echo "setup: could not fetch the jdupes source" >&2; return 0; }
  # Its makefile calls the resource compiler by its plain name: the cross one stands in.
  shim=$(mktemp -d)
  printf '#!/bin/sh\nexec x86_64-w64-mingw32-windres "$@"\n' >"$shim/windres"
  chmod +x "$shim/windres"
  ( cd "$deps/jdupes-src" && PATH="$shim:$PATH" \
    make -s OS=Windows_NT CC=x86_64-w64-mingw32-gcc >"$deps/jdupes-build.log" 2>&1 ) ||
    echo "setup: the jdupes.exe build failed (see $deps/jdupes-build.log)" >&2
  if [ -f "$deps/jdupes-src/jdupes.exe" ]; then
    mkdir -p "$deps/jdupes"
    cp "$deps/jdupes-src/jdupes.exe" "$deps/jdupes/"
    # It runs under Wine without MinGW's run-time libraries beside it only when linked
    # statically; otherwise the ones it names are put beside it.
    local dll f
    for dll in $(x86_64-w64-mingw32-objdump -p "$deps/jdupes/jdupes.exe" | awk '/DLL Name:/ {print $3}'); do
      f=$(x86_64-w64-mingw32-gcc -print-file-name="$dll")
      [ -f "$f" ] && cp "$f" "$deps/jdupes/"
    done
    rm -rf "$deps/jdupes-src"
  fi
  rm -rf "$shim"
}

# Info-ZIP's zip.exe and unzip.exe, each twice: as shipped, and lean, without the per-file
# volume query of the time-zone workaround and without the security descriptors (which
# cost a round trip to another process per file under Wine). NO_ASM: the assembly is
# 32-bit only. zip.h's CR macro clashes with winnt.h unless windows.h comes first.
# infozip_tool <deps> <tool> <lean flags> <make arguments...>: <tool>.exe and <tool>-lean.exe.
infozip_tool() {
  local deps=$1 tool=$2 leanFlags=$3 out=$1/peers src=$1/$2-src kind flags name
  shift 3
  [ -f "$out/$tool.exe" ] && [ -f "$out/$tool-lean.exe" ] && return 0
  echo "setup: cross-building Info-ZIP $tool.exe (benchmark peer)"
  mkdir -p "$out"
  fetch_source_or_orig "$tool" "$src" || { echo "setup: could not fetch the $tool source" >&2; return 0; }
  for kind in stock lean; do
    flags='-DNO_ASM -include windows.h -w'
    name=$tool.exe
    [ $kind = lean ] && { flags="$flags $leanFlags"; name=$tool-lean.exe; }
    # The makefiles' own clean targets differ: the objects go by hand.
    ( cd "$src" && rm -f ./*.o win32/*.o "$tool.exe" &&
      make -s CC=x86_64-w64-mingw32-gcc RC=x86_64-w64-mingw32-windres "$@" "LOCAL_ZIP=$flags" "LOCAL_UNZIP=$flags" \
        "$tool.exe" ) >"$deps/$tool-build.log" 2>&1 ||
      echo "setup: the $tool.exe build failed (see $deps/$tool-build.log)" >&2
    [ -f "$src/$tool.exe" ] && mv "$src/$tool.exe" "$out/$name"
  done
  rm -rf "$src"
  peer_ok "$out/$tool-lean.exe"
}

build_infozip() { # deps
  infozip_tool "$1" zip '-DNO_NT_TZBUG_WORKAROUND -DNO_NTSD_EAS' \
    -f win32/makefile.gcc CRCA_O= CRCAUO= OBJA= 'LDFLAGS=-o$@ -s -static'
  infozip_tool "$1" unzip '-DNO_NTSD_EAS' \
    -f win32/Makefile.gcc AS=x86_64-w64-mingw32-gcc APPLY_ASMCRC=0 CC_CPU_OPT= 'LD_RELEASE_OPT=-s -static'
}

# curl.exe with FTP only, static, no TLS.
build_curl() { # deps
  local deps=$1 out=$1/peers src=$1/curl-src
  [ -f "$out/curl.exe" ] && return 0
  echo "setup: cross-building curl.exe (benchmark peer, a few minutes)"
  mkdir -p "$out"
  # The upstream tarball: Debian's changes touch the autotools inputs, which would want
  # them run again.
  fetch_orig curl "$src" || { echo "setup: could not fetch the curl source" >&2; return 0; }
  ( cd "$src" && ./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static \
      --without-ssl --without-zlib --without-brotli --without-zstd --without-libpsl \
      --without-libidn2 --without-nghttp2 --without-librtmp --without-libssh2 --disable-ldap \
      --disable-manual --disable-http --disable-dict --disable-file --disable-gopher \
      --disable-imap --disable-mqtt --disable-pop3 --disable-rtsp --disable-smb --disable-smtp \
      --disable-telnet --disable-tftp --enable-ftp --disable-threaded-resolver &&
    make -s -j"$(nproc)" LDFLAGS=-all-static ) >"$deps/curl-build.log" 2>&1 ||
    echo "setup: the curl.exe build failed (see $deps/curl-build.log)" >&2
  [ -f "$src/src/curl.exe" ] && cp "$src/src/curl.exe" "$out/"
  rm -rf "$src"
  peer_ok "$out/curl.exe"
}

build_peers() { # deps
  build_jdupes "$1"
  build_infozip "$1"
  build_curl "$1"
}

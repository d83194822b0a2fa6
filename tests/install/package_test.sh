#!/usr/bin/env bash
# The Debian package made from this build folder: its contents, its
# dependencies, lintian, and its programs run from an unpacked copy.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/tovra_*_amd64.deb) || fail "no tovra_*_amd64.deb"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/lorvex /usr/bin/tovra /usr/bin/tovra-plot /usr/bin/tovra-sim \
  "/usr/lib/$multiarch/libtovracom.so.0" /usr/include/tovracom.h \
  /usr/share/applications/lorvex.desktop /usr/share/mime/packages/tovra-archives.xml \
  /usr/share/icons/hicolor/48x48/apps/lorvex.png /usr/share/icons/hicolor/256x256/apps/lorvex.png \
  /usr/share/man/man1/tovra.1.gz /usr/share/man/man1/tovra-sim.1.gz \
  /usr/share/doc/tovra/copyright /usr/share/doc/tovra/help/t5as3r.html /usr/share/doc/tovra/help/t5as3e.html \
  /usr/share/doc-base/tovra.tovra-help-ru /usr/share/doc-base/tovra.tovra-help-en; do
  grep -qx -- "$f" "$work/contents" || fail "$f is not in the package"
done
# Nothing of the build: no setup program, no test, no static library.
if grep -E '/(install|uninst|make_icons)$|_tests$|\.a$' "$work/contents"; then fail "build files in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libc6 libqt6widgets6 libstdc++6; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d"
done
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
grep -qx './shlibs' <<<"$control" || fail "no shlibs file for libtovracom"
grep -qx './triggers' <<<"$control" || fail "no ldconfig trigger"
grep -qx './symbols' <<<"$control" || fail "no symbols file for libtovracom"

# The programs from an unpacked copy, the library found in it.
dpkg-deb -x "$deb" "$work/root"
export LD_LIBRARY_PATH="$work/root/usr/lib/$multiarch"
libraries=$(ldd "$work/root/usr/bin/lorvex")
grep -q "$work/root/usr/lib/$multiarch/libtovracom.so.0" <<<"$libraries" || fail "lorvex does not load the packaged library"
# The library exports its C functions and nothing else, each listed in the
# symbols file.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./symbols | awk '/^ / { sub(/@.*/, "", $1); print $1 }' | sort >"$work/listed"
nm -D --defined-only "$work/root/usr/lib/$multiarch/libtovracom.so.0" | awk '{ print $3 }' | sort >"$work/exported"
diff "$work/listed" "$work/exported" >&2 || fail "the library's exports differ from its symbols file"
version=$("$work/root/usr/bin/tovra" --version) || fail "tovra --version"
echo "tovra --version: $version"
[[ $version == "tovra $(dpkg-deb -f "$deb" Version)" ]] || fail "tovra --version does not give the package version"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" TOVRA_REGISTRY="$work/registry" QT_QPA_PLATFORM=offscreen \
  "$work/root/usr/bin/lorvex" >"$work/lorvex.log" 2>&1 &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/lorvex.log" >&2; fail "lorvex ended at once"; }
kill "$pid"
wait "$pid" 2>/dev/null || true

if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (scripts/deps test installs it)" >&2
  exit 77
fi
lintian "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -E '^[EW]: ' "$work/lintian.log"; then fail "lintian errors or warnings"; fi
echo "package test passed"

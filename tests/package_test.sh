#!/bin/bash
# The Debian package built by CPack from this build: lintian finds no error,
# its dependencies come from the libraries the binary links, and installed
# into a temporary root with dpkg -x it runs and holds the manual page, the
# completion and the documentation, all with the project's version.
set -u
build=$(realpath "$1")
version=$2
work=$(mktemp -d /tmp/vigilon-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$(realpath "$0")")/checks.sh"

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack"
  exit 1
fi
deb=$(ls "$work"/out/*.deb)
check "one package named for its version" test "$(basename "$deb")" = "vigilon-support_${version}_$(dpkg --print-architecture).deb"
check "package version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "dependencies from the linked libraries" sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libc6 (>= '"
check "the face for PDFs and plots" sh -c "dpkg-deb -f '$deb' Depends | grep -q fonts-dejavu-core"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
check "lintian reports no error" test $? -eq 0
grep '^[EW]:' "$work/lintian.log"

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/vigilon-support usr/share/man/man1/vigilon-support.1.gz \
    usr/share/bash-completion/completions/vigilon-support \
    usr/share/doc/vigilon-support/README.md usr/share/doc/vigilon-support/LICENSE \
    usr/share/doc/vigilon-support/copyright usr/share/doc/vigilon-support/changelog.gz \
    usr/share/doc/vigilon-support/examples/SPEC.DOC; do
  check "installed $file" test -s "$root/$file"
done

check "--version from the installed binary" test "$("$root/usr/bin/vigilon-support" --version)" = "vigilon-support $version"
"$root/usr/bin/vigilon-support" --help >"$work/help" 2>&1
check "--help exits 0" test $? -eq 0
check "--help shows the usage" grep -q '^Usage: vigilon-support' "$work/help"
check "manual page names the version" sh -c \
  "zcat '$root/usr/share/man/man1/vigilon-support.1.gz' | grep -q '^\.TH \"vigilon-support\" \"1\" \"[0-9-]*\" \"vigilon-support $version\"'"
check "changelog names the version" sh -c \
  "zcat '$root/usr/share/doc/vigilon-support/changelog.gz' | head -1 | grep -qF 'vigilon-support ($version)'"

finish

#!/bin/bash
# The Debian package as scripts/package builds it, built twice from one copy
# of the source in two fresh build folders, at different times, with the
# sources touched, another umask and another time zone in between: the two
# are the same byte for byte. Its dates are the build's one date (the last
# commit's, or SOURCE_DATE_EPOCH), every file is root's; its Maintainer is
# the project's and it names no made-up Homepage; lintian finds no error;
# its dependencies come from the libraries the binary links; and installed
# into a temporary root with dpkg -x it runs and holds the manual page, the
# completion and the documentation, all with the project's version.
#
# Arguments: the source folder, a work folder (emptied first; removed when
# every check passed), the project's version.
set -u
source=$(realpath "$1")
work=$(realpath -m "$2")
version=$3
source "$(dirname "$(realpath "$0")")/../checks.sh"
rm -rf "$work"
mkdir -p "$work/src"

# One copy for both builds, so that an edit in the working tree meanwhile
# cannot tell them apart; git's folder comes along, for the commit's date.
# Not the build folders, nor this work folder where it is inside the source.
inside=$(realpath -m --relative-to="$source" "$work")
skip=(--exclude=./build)
[ "${inside#..}" = "$inside" ] && skip+=(--exclude="./$inside")
tar -C "$source" "${skip[@]}" -cf - . | tar -C "$work/src" -xf -
package() {  # build folder: builds the package there, or shows why not and stops
  if ! "$work/src/scripts/package" "$1" >"$1.log" 2>&1; then
    tail -40 "$1.log"
    echo "FAILED: scripts/package $1"
    exit 1
  fi
}
package "$work/first"
find "$work/src" -path "$work/src/.git" -prune -o -type f -exec touch {} +
sleep 1
(umask 077 && export TZ=UTC-14 && package "$work/second-build") || exit 1
deb=$(tail -1 "$work/first.log")
second=$(tail -1 "$work/second-build.log")
check "two builds of one commit give the same package" cmp "$deb" "$second"

check "one package named for its version" test "$(basename "$deb")" = "vigilon-support_${version}_$(dpkg --print-architecture).deb"
check "package version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "dependencies from the linked libraries" sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libc6 (>= '"
check "the face for PDFs and plots" sh -c "dpkg-deb -f '$deb' Depends | grep -q fonts-dejavu-core"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
check "a Maintainer with a name and an address" sh -c "printf '%s\n' '$maintainer' | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$'"
check "no placeholder in the control fields" sh -c "! dpkg-deb -f '$deb' | grep -qi 'example\.'"
check "no Homepage" test -z "$(dpkg-deb -f "$deb" Homepage)"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
check "lintian reports no error" test $? -eq 0
grep '^[EW]:' "$work/lintian.log"

# The build's date: the one the environment gives, else the copy's last
# commit when it is a git checkout, else the fallback, seen only as the same
# date everywhere.
epoch=${SOURCE_DATE_EPOCH:-}
if [ -z "$epoch" ] && [ "$(git -C "$work/src" rev-parse --show-toplevel 2>/dev/null)" = "$work/src" ]; then
  epoch=$(git -C "$work/src" log -1 --format=%ct)
fi
listing() {  # data or control: the member's entries, times in UTC
  case $1 in
    data) dpkg-deb --fsys-tarfile "$deb" ;;
    control) dpkg-deb --ctrl-tarfile "$deb" ;;
  esac | TZ=UTC tar -tv --full-time --numeric-owner -f -
}
listing data >"$work/data.list"
listing control >"$work/control.list"
times=$(awk '{print $4 " " $5}' "$work/data.list" "$work/control.list" | sort -u)
check "one time for every file" test "$(printf '%s\n' "$times" | wc -l)" -eq 1
check "every file root's" test -z "$(awk '$2 != "0/0"' "$work/data.list" "$work/control.list")"

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/vigilon-support usr/share/man/man1/vigilon-support.1.gz \
    usr/share/bash-completion/completions/vigilon-support \
    usr/share/doc/vigilon-support/README.md usr/share/doc/vigilon-support/LICENSE \
    usr/share/doc/vigilon-support/copyright usr/share/doc/vigilon-support/changelog.gz \
    usr/share/doc/vigilon-support/examples/SPEC.DOC; do
  check "installed $file" test -s "$root/$file"
done
check "no placeholder in the copyright" sh -c "! grep -qi 'example\.' '$root/usr/share/doc/vigilon-support/copyright'"

man_date=$(zcat "$root/usr/share/man/man1/vigilon-support.1.gz" | sed -n 's/^\.TH "vigilon-support" "1" "\([0-9-]*\)".*/\1/p')
trailer=$(zcat "$root/usr/share/doc/vigilon-support/changelog.gz" | grep -m1 '^ -- ')
check "the changelog's maintainer is the Maintainer" \
  test "$(printf '%s\n' "$trailer" | sed -n 's/^ -- \(.*>\)  .*/\1/p')" = "$maintainer"
changelog_date=$(printf '%s\n' "$trailer" | sed 's/^ -- .*>  //')
changelog_epoch=$(date -u -d "$changelog_date" +%s)
check "the manual page's date is the changelog's" test "$man_date" = "$(date -u -d "@$changelog_epoch" +%F)"
check "the files' time is the changelog's" test "$times" = "$(date -u -d "@$changelog_epoch" '+%F %T')"
if [ -n "$epoch" ]; then
  check "the date is the last commit's (or SOURCE_DATE_EPOCH)" test "$changelog_epoch" = "$epoch"
  check "the changelog's date as Debian writes it" test "$changelog_date" = "$(date -u -R -d "@$epoch")"
fi

check "--version from the installed binary" test "$("$root/usr/bin/vigilon-support" --version)" = "vigilon-support $version"
"$root/usr/bin/vigilon-support" --help >"$work/help" 2>&1
check "--help exits 0" test $? -eq 0
check "--help shows the usage" grep -q '^usage: vigilon-support' "$work/help"
check "manual page names the version" sh -c \
  "zcat '$root/usr/share/man/man1/vigilon-support.1.gz' | grep -q '^\.TH \"vigilon-support\" \"1\" \"[0-9-]*\" \"vigilon-support $version\"'"
check "changelog names the version" sh -c \
  "zcat '$root/usr/share/doc/vigilon-support/changelog.gz' | head -1 | grep -qF 'vigilon-support ($version)'"

if finish; then
  rm -rf "$work"
else
  echo "kept: $work"
  exit 1
fi

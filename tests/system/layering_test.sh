#!/bin/bash
# The layers of the source tree, kept by the build: every #include of a
# project header in a source folder must point down the layer order or stay
# in its own layer (a front end includes no other front end). The order,
# from the top:
#   app                      the program's entry
#   shell, cli               the front ends
#   dialogues                the menu's questions and screens (the shell's only)
#   summary                  the study summary: groups, their statistics, its tables
#   tables, render, measures, agreement
#                            the outputs and the study-level results
#   host                     the operating system behind the engine's interfaces
#   report, merge            the engine: the report sections, the merge's copy
#   data                     the data-file reader
#   params                   the study's parameters
#   errors                   the error trap
#   console, files           the screen and keys; text files, their field
#                            rules and the printer, and the interfaces the
#                            engine owns
#   text                     the character set, texts shown escaped, counts
#   numbers                  the number conventions and exact hundredths
#   error_codes              a failure with its numbered error code
#   stats                    plain statistics, which include nothing of ours
# The dialogues use the engine and stats, never host/, an output or a front
# end, and only the shell uses them; the outputs use the engine and stats,
# never host/ or a front end; host/ uses the engine only; the engine uses the
# engine only, down its own order.
# Usage: layering_test.sh SOURCE_DIR
set -u
root=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/../checks.sh"

# What each folder may include besides itself. The engine's folders, from
# the bottom: the error codes, numbers, text rules, text files and the
# printer beside the screen and keys, the error trap, the parameters, the
# reader, the report and the merge.
rules="error_codes numbers text files console"
engine="$rules errors params data report merge"
declare -A allowed=(
  [app]="shell cli"
  [shell]="dialogues tables render measures agreement host $engine stats"
  [cli]="summary tables render measures agreement host $engine stats"
  [summary]="tables agreement measures $engine stats"
  [dialogues]="$engine stats"
  [tables]="agreement measures $engine stats"
  [render]="measures $engine stats"
  [measures]="$engine stats"
  [agreement]="measures $engine stats"
  [host]="$engine"
  [report]="$rules errors params data"
  [merge]="$rules errors params data"
  [data]="$rules errors params"
  [params]="$rules errors"
  [errors]="$rules"
  [console]="error_codes numbers text"
  [files]="error_codes numbers text"
  [text]="error_codes numbers"
  [numbers]="error_codes"
  [error_codes]=""
  [stats]=""
)

wrong=0
for folder in "${!allowed[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' <<<"${line#*:}")
    [ -n "$target" ] || continue
    [ "$target" = "$folder" ] && continue
    [ -d "$root/$target" ] || continue  # a generated header, such as version.h
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "against the layers: ${file#"$root"/} includes $target/"
      wrong=$((wrong + 1))
    fi
  done < <(grep -rH --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder")
done
check "no include runs against the layer order" test "$wrong" -eq 0

# The front ends do their operating-system work through host/: no file of
# cli/ or shell/ includes a POSIX system header.
system='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|signal\.h|termios\.h|poll\.h|fnmatch\.h|glob\.h|pthread\.h|spawn\.h)>'
posix=0
for folder in cli shell; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    file=${file#"$root"/}
    echo "a system header in a front end: $file: ${line#*:}"
    posix=$((posix + 1))
  done < <(grep -rHE --include='*.h' --include='*.cpp' "$system" "$root/$folder")
done
check "no file of cli/ or shell/ includes a POSIX system header" test "$posix" -eq 0

# Every source folder has its place in the order.
for dir in "$root"/*/; do
  name=$(basename "$dir")
  case $name in tests | bench | fuzz | doc | completion | packaging | examples | scripts | build | generated) continue ;; esac
  compgen -G "$dir*.cpp" >/dev/null || compgen -G "$dir*.h" >/dev/null || continue
  check "the folder $name/ has a place in the layer order" test -n "${allowed[$name]+set}"
done

# The layout table of the engineering notes names every folder of the tree,
# and no folder that is not there.
layout=$(sed -n 's/^| \(`[^|]*\) | .*/\1/p' "$root/doc/engineering.md" | grep -o '`[a-z_]*/`' | tr -d '`/' | sort)
for dir in "$root"/*/; do
  name=$(basename "$dir")
  case $name in build | generated) continue ;; esac
  check "the layout table lists $name/" grep -qx "$name" <<<"$layout"
done
for name in $layout; do
  check "the layout table's $name/ is a folder" test -d "$root/$name"
done
finish

#!/bin/bash
# The layers of the source tree, kept by the build: every #include of a
# project header in a source folder, whether written "host/x.h",
# "../host/x.h" or <host/x.h>, must point down the layer order or stay in
# its own layer (a front end includes no other front end). The order,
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

# The folder of the project that an include names, as the compiler finds
# it, into `included`; empty for any other header. A quoted name is looked
# for beside the including file first, then from the root (the build's
# include path); a name that starts with ./ or ../ is beside the file; a
# name in angle brackets is from the root. Only a name with a folder in it
# can leave the file's own folder.
included_folder() {  # root, including file, include line
  local root=$1 file=$2 line=$3 name path part
  local -a parts kept=()
  included=
  if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
    name=${BASH_REMATCH[1]}
    if [[ $name == ./* || $name == ../* || -e ${file%/*}/$name ]]; then path=${file%/*}/$name; else path=$root/$name; fi
  elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
    name=${BASH_REMATCH[1]}
    path=$root/$name
  else
    return
  fi
  [[ $name == */* ]] || return
  # The path without its . and .. steps, then its first folder below the root.
  IFS=/ read -ra parts <<<"$path"
  for part in "${parts[@]}"; do
    case $part in
      "" | .) ;;
      ..) [ "${#kept[@]}" -gt 0 ] && unset 'kept[-1]' ;;
      *) kept+=("$part") ;;
    esac
  done
  path=/$(IFS=/ && echo "${kept[*]}")
  [[ $path == "$root"/*/* ]] || return
  path=${path#"$root"/}
  included=${path%%/*}
  # Not in the tree: a library's header (<fontconfig/fontconfig.h>) or a generated one.
  [ -d "$root/$included" ] || included=
}

# Prints each include of the tree at `root` that runs against the layers.
against_the_layers() {  # root
  local root=$1 folder line file
  for folder in "${!allowed[@]}"; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r line; do
      file=${line%%:*}
      included_folder "$root" "$file" "${line#*:}"
      [ -n "$included" ] || continue
      [ "$included" = "$folder" ] && continue
      if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
        echo "against the layers: ${file#"$root"/} includes $included/: ${line#*:}"
      fi
    done < <(grep -rH --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include' "$root/$folder")
  done
}

# The front ends do their operating-system work through host/: prints each
# include of a POSIX system header in a file of cli/ or shell/.
system='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|signal\.h|termios\.h|poll\.h|fnmatch\.h|glob\.h|pthread\.h|spawn\.h)>'
system_in_front_ends() {  # root
  local root=$1 folder line file
  for folder in cli shell; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r line; do
      file=${line%%:*}
      echo "a system header in a front end: ${file#"$root"/}: ${line#*:}"
    done < <(grep -rHE --include='*.h' --include='*.cpp' "$system" "$root/$folder")
  done
}

# The checks themselves catch what they are for: over a small tree of
# their own, each wrong-way include in every way of writing it, and a
# system header in a front end, is found; the includes the layers allow,
# written in the same ways, are not.
scratch=$(mktemp -d /tmp/vigilon-layering-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
make_tree() {  # folder, then NAME=TEXT for each file
  local tree=$1 entry
  shift
  rm -rf "$tree"
  mkdir -p "$tree/host" "$tree/report" "$tree/cli"
  : > "$tree/host/x.h"
  : > "$tree/report/r.h"
  for entry in "$@"; do printf '%s\n' "${entry#*=}" > "$tree/${entry%%=*}"; done
}
found() {  # what the checker printed for the tree: exactly one finding
  [ "$(printf '%s' "$1" | grep -c .)" -eq 1 ]
}
for form in '"host/x.h"' '"../host/x.h"' '<host/x.h>' '"./../host/x.h"' '"../report/../host/x.h"'; do
  make_tree "$scratch/bad" "report/r.cpp=#include $form"
  check "the layer check finds report/ including $form" found "$(against_the_layers "$scratch/bad")"
done
make_tree "$scratch/bad" "cli/c.cpp=#include <unistd.h>"
check "the system-header check finds <unistd.h> in cli/" found "$(system_in_front_ends "$scratch/bad")"
make_tree "$scratch/good" "cli/c.cpp=$(printf '#include "host/x.h"\n#include "../host/x.h"\n#include <host/x.h>\n#include <fontconfig/fontconfig.h>\n#include <string>\n#include "c.h"')" \
  "cli/c.h=" "report/q.cpp=$(printf '#include "report/r.h"\n#include "../report/r.h"\n#include "r.h"\n#include <sys/stat.h>')"
check "the layer check passes includes the layers allow" test -z "$(against_the_layers "$scratch/good")"
check "the system-header check passes a front end without one" test -z "$(system_in_front_ends "$scratch/good")"

wrong=$(against_the_layers "$root")
[ -z "$wrong" ] || printf '%s\n' "$wrong"
check "no include runs against the layer order" test -z "$wrong"
posix=$(system_in_front_ends "$root")
[ -z "$posix" ] || printf '%s\n' "$posix"
check "no file of cli/ or shell/ includes a POSIX system header" test -z "$posix"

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

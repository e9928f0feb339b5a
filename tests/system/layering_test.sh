#!/bin/bash
# The layers of the source tree, kept by the build: every #include of a
# project header in a source folder must point down the layer order or stay
# in its own layer (a front end includes no other front end). The top of the
# tree is the architecture: the program's entry, two front ends, the
# analysis, the drawing, the operating system, the engine. Its folders, from
# the top:
#   app                          the program's entry
#   commands, menu/shell         the front ends: the command line, the menu program
#   menu/dialogues               the menu's questions and screens (the shell's only)
#   render                       drawn outputs: PDF pages, plots
#   analysis/summary             the study summary: groups, their statistics, its tables
#   analysis/tables              the export tables, rows and their CSV, TSV and XLSX writers
#   analysis/agreement           two observers' agreement
#   analysis/measures            a session's measures
#   host                         the operating system behind the engine's interfaces
#   engine/report, engine/merge  the report sections, the merge's copy
#   engine/data                  the data-file reader
#   engine/params                the study's parameters
#   engine/trap                  the error trap and the failure policies
#   engine/console, engine/files the screen and keys; text files, their field
#                                rules and the printer, and the interfaces the
#                                engine owns
#   engine/text                  the character set, texts shown escaped, counts
#   engine/numbers               the number conventions and exact hundredths
#   engine/error_codes           a failure with its numbered error code
#   analysis/stats               plain statistics, which include nothing of ours
# The dialogues use the engine and stats, never host/, the analysis, the
# drawing or a front end, and only the shell uses them; the analysis and the
# drawing use the engine and stats, never host/ or a front end; host/ uses
# the engine only; the engine uses the engine only, down its own order.
# Usage: layering_test.sh SOURCE_DIR
set -u
root=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/../checks.sh"

# The folders that group the layers of one part of the program: a layer of
# theirs is one folder below them (engine/data), any other layer a folder at
# the top (host).
groups="engine menu analysis"

# What each layer may include besides itself. The engine's layers, from
# the bottom: the error codes, numbers, text rules, text files and the
# printer beside the screen and keys, the error trap, the parameters, the
# reader, the report and the merge.
rules="engine/error_codes engine/numbers engine/text engine/files engine/console"
engine="$rules engine/trap engine/params engine/data engine/report engine/merge"
stats="analysis/stats"
declare -A allowed=(
  [app]="menu/shell commands"
  [menu/shell]="menu/dialogues analysis/tables render analysis/measures analysis/agreement host $engine $stats"
  [commands]="analysis/summary analysis/tables render analysis/measures analysis/agreement host $engine $stats"
  [menu/dialogues]="$engine $stats"
  [render]="analysis/measures $engine $stats"
  [analysis/summary]="analysis/tables analysis/agreement analysis/measures $engine $stats"
  [analysis/tables]="analysis/agreement analysis/measures $engine $stats"
  [analysis/agreement]="analysis/measures $engine $stats"
  [analysis/measures]="$engine $stats"
  [host]="$engine"
  [engine/report]="$rules engine/trap engine/params engine/data"
  [engine/merge]="$rules engine/trap engine/params engine/data"
  [engine/data]="$rules engine/trap engine/params"
  [engine/params]="$rules engine/trap"
  [engine/trap]="$rules"
  [engine/console]="engine/error_codes engine/numbers engine/text"
  [engine/files]="engine/error_codes engine/numbers engine/text"
  [engine/text]="engine/error_codes engine/numbers"
  [engine/numbers]="engine/error_codes"
  [engine/error_codes]=""
  [analysis/stats]=""
)
# The front ends, which do their operating-system work through host/.
front_ends="commands menu/shell"

# The layer of a path below the root: its first folder, or its first two
# when the first groups layers; empty when it has no such folder.
layer_of() {  # path below the root
  local first=${1%%/*} rest
  [ "$first" != "$1" ] || return 0
  if [[ " $groups " == *" $first "* ]]; then
    rest=${1#*/}
    [ "${rest%%/*}" != "$rest" ] || return 0
    echo "$first/${rest%%/*}"
  else
    echo "$first"
  fi
}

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
  included=$(layer_of "$path")
  # Not in the tree: a library's header (<fontconfig/fontconfig.h>) or a generated one.
  [ -n "$included" ] && [ -d "$root/$included" ] || included=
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
# include of a POSIX system header in a file of a front end.
system='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|signal\.h|termios\.h|poll\.h|fnmatch\.h|glob\.h|pthread\.h|spawn\.h)>'
system_in_front_ends() {  # root
  local root=$1 folder line file
  for folder in $front_ends; do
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
  mkdir -p "$tree/host" "$tree/engine/report" "$tree/commands"
  : > "$tree/host/x.h"
  : > "$tree/engine/report/r.h"
  for entry in "$@"; do printf '%s\n' "${entry#*=}" > "$tree/${entry%%=*}"; done
}
found() {  # what the checker printed for the tree: exactly one finding
  [ "$(printf '%s' "$1" | grep -c .)" -eq 1 ]
}
for form in '"host/x.h"' '"../../host/x.h"' '<host/x.h>' '"./../../host/x.h"' '"../report/../../host/x.h"'; do
  make_tree "$scratch/bad" "engine/report/r.cpp=#include $form"
  check "the layer check finds engine/report/ including $form" found "$(against_the_layers "$scratch/bad")"
done
make_tree "$scratch/bad" "commands/c.cpp=#include <unistd.h>"
check "the system-header check finds <unistd.h> in commands/" found "$(system_in_front_ends "$scratch/bad")"
make_tree "$scratch/good" "commands/c.cpp=$(printf '#include "host/x.h"\n#include "../host/x.h"\n#include <host/x.h>\n#include <fontconfig/fontconfig.h>\n#include <string>\n#include "c.h"')" \
  "commands/c.h=" "engine/report/q.cpp=$(printf '#include "engine/report/r.h"\n#include "../report/r.h"\n#include "r.h"\n#include <sys/stat.h>')"
check "the layer check passes includes the layers allow" test -z "$(against_the_layers "$scratch/good")"
check "the system-header check passes a front end without one" test -z "$(system_in_front_ends "$scratch/good")"

wrong=$(against_the_layers "$root")
[ -z "$wrong" ] || printf '%s\n' "$wrong"
check "no include runs against the layer order" test -z "$wrong"
posix=$(system_in_front_ends "$root")
[ -z "$posix" ] || printf '%s\n' "$posix"
check "no file of a front end includes a POSIX system header" test -z "$posix"

# Every source folder has its place in the order: a folder at the top, or
# one below a folder that groups layers, that holds sources.
layers_of_tree() {
  local dir name sub
  for dir in "$root"/*/; do
    name=$(basename "$dir")
    case $name in tests | bench | fuzz | doc | completion | packaging | examples | scripts | build | generated) continue ;; esac
    if [[ " $groups " == *" $name "* ]]; then
      for sub in "$dir"*/; do
        [ -d "$sub" ] && echo "$name/$(basename "$sub")"
      done
    else
      echo "$name"
    fi
  done
}
for name in $(layers_of_tree); do
  compgen -G "$root/$name/*.cpp" >/dev/null || compgen -G "$root/$name/*.h" >/dev/null || continue
  check "the folder $name/ has a place in the layer order" test -n "${allowed[$name]+set}"
done
for name in $groups; do
  check "the group $name/ holds no source of its own" test -z "$(compgen -G "$root/$name/*.cpp"; compgen -G "$root/$name/*.h")"
done

# The layout table of the engineering notes names every folder of the tree
# (each layer of a group too), and no folder that is not there.
layout=$(sed -n 's/^| \(`[^|]*\) | .*/\1/p' "$root/doc/engineering.md" | grep -o '`[a-z_/]*/`' | tr -d '`' | sed 's:/$::' | sort)
for dir in "$root"/*/; do
  name=$(basename "$dir")
  case $name in build | generated) continue ;; esac
  check "the layout table lists $name/" grep -qx "$name" <<<"$layout"
done
for name in $(layers_of_tree); do
  check "the layout table lists $name/" grep -qx "$name" <<<"$layout"
done
for name in $layout; do
  check "the layout table's $name/ is a folder" test -d "$root/$name"
done
finish

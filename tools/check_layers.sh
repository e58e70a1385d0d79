#!/usr/bin/env bash
# The layering of the tree, checked on its #include lines:
#   - engine/ includes nothing outside engine/;
#   - an engine service includes core, itself and only the services of its allowed edges below;
#     another service's internal/ headers never;
#   - game/, app/ and window/ include no service's internal/ headers; game/ includes nothing of
#     app/ or window/, window/ nothing of game/ or app/ (the window draws the engine's world).
# Usage: check_layers.sh [ROOT]   (ROOT: the repository, default the one holding this script)
# Prints one line per wrong include (file:line: what is wrong) and exits 1 if there is any.
set -uo pipefail

root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root" || { echo "check_layers: no folder $root" >&2; exit 2; }

# service -> the other services it may include (besides core and itself)
declare -A allowed=(
  [core]=""
  [physics]=""
  [navigation]="physics"
  [render]="ui"
  [animation]=""
  [audio]=""
  [ui]="input"
  [input]="render"
  [io]=""
  [ads]=""
)

faults=0
fault() { echo "$1: $2"; faults=$((faults + 1)); }

# Every quoted include of the project's files: "file:line:path".
includes() {
  [ -d "$1" ] || return 0
  grep -rnoE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$1" |
    sed -E 's/^([^:]+:[0-9]+):.*"([^"]+)"$/\1:\2/'
}

while IFS=: read -r file line path; do
  where="$file:$line"
  case "$path" in
    engine/*) ;;
    *) fault "$where" "engine includes \"$path\", outside engine/"; continue ;;
  esac
  service=${file#engine/}; service=${service%%/*}
  target=${path#engine/}; target=${target%%/*}
  if [ -z "${allowed[$service]+set}" ]; then
    fault "$where" "engine/$service is not a known service: add it to check_layers.sh"
    continue
  fi
  if [ "$target" = "$service" ]; then continue; fi
  if [[ "$path" == */internal/* ]]; then
    fault "$where" "engine/$service includes \"$path\", an internal header of engine/$target"
    continue
  fi
  if [ "$target" = core ]; then continue; fi
  if [[ " ${allowed[$service]} " != *" $target "* ]]; then
    fault "$where" "engine/$service includes \"$path\": engine/$service may use only core${allowed[$service]:+ and ${allowed[$service]}}"
  fi
done < <(includes engine)

for top in game app window; do
  while IFS=: read -r file line path; do
    if [[ "$path" == engine/*/internal/* ]]; then
      fault "$file:$line" "$top includes \"$path\", an internal header of the engine"
    elif [ "$top" = game ] && [[ "$path" == app/* || "$path" == tests/* || "$path" == window/* ]]; then
      fault "$file:$line" "game includes \"$path\""
    elif [ "$top" = window ] && [[ "$path" == app/* || "$path" == game/* || "$path" == tests/* ]]; then
      fault "$file:$line" "window includes \"$path\": the window knows only the engine"
    fi
  done < <(includes "$top")
done

if [ "$faults" -gt 0 ]; then
  echo "check_layers: $faults wrong include(s)"
  exit 1
fi
echo "check_layers: the layering holds"

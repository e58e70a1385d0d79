#!/usr/bin/env bash
# The layering check against small trees of one include each: the allowed edges pass, every
# kind of wrong include fails and is named.
set -uo pipefail
check=${1:?usage: check_layers_test.sh path/to/check_layers.sh}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failures=0

# case name | file | the include it holds | expected status | a word the report must hold
cases=(
  "a service uses core|engine/physics/a.cpp|engine/core/world.h|0|holds"
  "a service uses itself|engine/physics/a.cpp|engine/physics/internal/physics_internal.h|0|holds"
  "navigation uses physics|engine/navigation/a.cpp|engine/physics/static_geometry.h|0|holds"
  "render uses ui types|engine/render/a.h|engine/ui/ui_types.h|0|holds"
  "ui uses input|engine/ui/a.cpp|engine/input/input.h|0|holds"
  "input uses render|engine/input/a.cpp|engine/render/camera.h|0|holds"
  "the game uses a service|game/core/a.cpp|engine/physics/physics.h|0|holds"
  "the engine includes the game|engine/core/a.cpp|game/core/main.h|1|outside engine"
  "the engine reaches up by a relative path|engine/ui/a.cpp|../../game/core/main.h|1|outside engine"
  "physics uses render|engine/physics/a.cpp|engine/render/renderer.h|1|may use only core"
  "core uses a service|engine/core/a.cpp|engine/physics/physics.h|1|may use only core"
  "render uses input|engine/render/a.cpp|engine/input/input.h|1|may use only core and ui"
  "navigation uses a physics internal|engine/navigation/a.cpp|engine/physics/internal/physics_internal.h|1|internal header"
  "the game uses an internal header|game/character/a.cpp|engine/navigation/internal/nav_cache.h|1|internal header"
  "the app uses an internal header|app/a.cpp|engine/physics/internal/physics_internal.h|1|internal header"
  "the game includes the app|game/core/a.cpp|app/run.h|1|game includes"
  "the game includes the window|game/core/a.cpp|window/game_window.h|1|game includes"
  "the window uses the engine|window/a.cpp|engine/render/render.h|0|holds"
  "the window includes the game|window/a.cpp|game/core/main.h|1|knows only the engine"
  "an unknown service|engine/scripting/a.cpp|engine/core/world.h|1|not a known service"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name file inc status word <<<"$row"
  tree="$tmp/$RANDOM$RANDOM"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n#include <vector>\n  #include "%s"\n' "$inc" >"$tree/$file"
  out=$(bash "$check" "$tree" 2>&1); got=$?
  if [ "$got" != "$status" ] || [[ "$out" != *"$word"* ]]; then
    echo "FAIL: $name: status $got (want $status), report: $out"
    failures=$((failures + 1))
  elif [ "$status" = 1 ] && [[ "$out" != *"$file:3:"* ]]; then
    echo "FAIL: $name: the report does not name $file:3: $out"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "check_layers_test: every case as expected"
exit $((failures > 0))

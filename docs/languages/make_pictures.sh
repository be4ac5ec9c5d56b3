#!/bin/bash
# make_pictures.sh BUILD - the pictures of docs/languages.md: every screen of the
# game in Japanese (ja_*.png) and in English (en_*.png), made by playtest from the
# build's data. The network choosers and a message box are pictures of the real
# game under Xvfb (see docs/languages.md); this script does not make them.
set -euo pipefail
build="$(cd "${1:?usage: make_pictures.sh BUILD}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One player: the logo, the title, the menu, NOW WAIT, course, car, music (the
# screens' frames vary a little from run to run, the race's do not).
cat > "$work/one.txt" <<'KEYS'
3 +SPACE
4 -SPACE
40 +SPACE
41 -SPACE
80 +SPACE
81 -SPACE
120 +SPACE
121 -SPACE
KEYS
# Two players: "Sumple VS" in the menu, the course, player 1's car, player 2's car (Z).
cat > "$work/two.txt" <<'KEYS'
3 +SPACE
4 -SPACE
20 +DOWN
21 -DOWN
23 +DOWN
24 -DOWN
26 +DOWN
27 -DOWN
36 +SPACE
37 -SPACE
76 +SPACE
77 -SPACE
96 +SPACE
97 -SPACE
110 +DOWN
111 -DOWN
KEYS
# A two-player race: player 1 throttles into the wall and is wrecked (car 10 lasts
# one contact): the countdown, the race and the result.
cat > "$work/wall.txt" <<'KEYS'
50 +SPACE
60 +LEFT
KEYS
# One player wrecked the same way: the results.
cat > "$work/wall1.txt" <<'KEYS'
40 +SPACE
45 +LEFT
KEYS

for lang in ja en; do
  # The records of these races go to the work folder, not the user's.
  run() { (cd "$build/bin" && XDG_DATA_HOME="$work/data" KORRIN_LANGUAGE=$lang "$build/tools/playtest" --data . --log /dev/null "$@" > /dev/null); }
  s() { echo "--shot $1:$here/${lang}_$2.png"; }
  run --frames 230 --script "$work/one.txt" $(s 2 01_logo) $(s 30 02_menu) $(s 42 03_now_wait) $(s 60 04_course) \
      $(s 90 05_car) $(s 140 06_music)
  run --frames 140 --race 1,1 $(s 6 07_countdown) $(s 130 08_race)
  run --frames 130 --script "$work/two.txt" $(s 30 09_menu_vs) $(s 115 10_car_player2)
  run --frames 130 --race2 4,10,1 --script "$work/wall.txt" $(s 30 11_two_player_countdown) \
      $(s 104 12_two_player_race) $(s 120 13_two_player_result)
  run --frames 140 --race 4,10 --script "$work/wall1.txt" $(s 130 19_results)
done
echo "pictures written to $here"

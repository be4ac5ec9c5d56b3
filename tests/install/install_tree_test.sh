#!/usr/bin/env bash
# install_tree_test.sh BUILD CMAKE - installs BUILD into a temporary prefix and
# checks the tree: the files where the desktop expects them, the validators'
# verdict when they are installed, and the installed launcher, started from
# another folder with a read-only data folder, running the game headless through
# the attract demo's race to a clean end.
set -euo pipefail
build="$1"
cmake="${2:-cmake}"
t="$(mktemp -d /tmp/korrin-install-XXXXXX)"
trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$t/usr" > "$t/install.log" || fail "cmake --install"
p="$t/usr"
id=io.github.korrin.korrin
for f in games/korrin games/korrin-replay lib/games/korrin/korrin share/games/korrin/zdemo.txt share/games/korrin/se_car1.wav share/games/korrin/midi/BGM-612.mid \
         share/locale/en/LC_MESSAGES/korrin.mo share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg share/metainfo/$id.metainfo.xml; do
  [ -e "$p/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 64 128 256 512; do
  f="share/icons/hicolor/${size}x$size/apps/$id.png"
  [ -e "$p/$f" ] || fail "$f is not installed"
  file "$p/$f" 2> /dev/null | grep -q "PNG image data, $size x $size" || ! command -v file > /dev/null ||
    fail "$f is not a $size x $size PNG"
done
for f in share/man/man6/korrin.6 share/man/man6/korrin-replay.6 share/doc/korrin/copyright; do
  [ -e "$p/$f" ] || fail "$f is not installed"
done
grep -q "^License: GPL-3+" "$p/share/doc/korrin/copyright" || fail "the copyright file names no licence"
# The desktop matches the running window (its WM_CLASS, the app id) to this entry.
grep -qx "StartupWMClass=$id" "$p/share/applications/$id.desktop" || fail "StartupWMClass is not $id"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$p/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo names no project licence"
[ ! -e "$p/bin" ] || fail "programs in bin/ (they belong in games/)"
[ ! -e "$p/share/games/korrin/korrin" ] || fail "the game program is in the data folder"
[ ! -e "$p/share/games/korrin/locale" ] || fail "the catalogues are in the data folder"
ls "$p/share/games/korrin" | grep -q '\.stamp$' && fail "build stamps in the data folder"
# The desktop entry and the metainfo carry their Japanese from the desktop catalogue.
grep -q '^Comment\[ja\]=空飛ぶ車' "$p/share/applications/$id.desktop" || fail "no Comment[ja] in the desktop entry"
grep -q '<summary xml:lang="ja">' "$p/share/metainfo/$id.metainfo.xml" || fail "no Japanese summary in the metainfo"

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop-file-validate"
else
  echo "note: desktop-file-validate is not installed; the desktop entry is not validated"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
else
  echo "note: appstreamcli is not installed; the metainfo is not validated"
fi

# An installed copy: its data belongs to the system, the user's files go under XDG,
# even though this user may write to the temporary prefix.
export XDG_DATA_HOME="$t/data" XDG_CONFIG_HOME="$t/config" XDG_STATE_HOME="$t/state"
cd "$t"

KORRIN_LANGUAGE=en "$p/games/korrin" --help > help.txt || fail "korrin --help"
grep -q "game data *$p/share/games/korrin\$" help.txt || fail "--help: data folder"; 
grep -q "recorded race *$t/data/korrin/zzz.txt\$" help.txt || fail "--help: recorded race"
grep -q "settings *$t/config/korrin/korrin.conf\$" help.txt || fail "--help: settings file"
# The installed game finds its catalogue in share/locale.
LANGUAGE= LC_ALL= LANG=en_US.UTF-8 KORRIN_LANGUAGE=auto "$p/games/korrin" --help > help-en.txt || fail "korrin --help in English"
grep -q "^language in force: en " help-en.txt || { cat help-en.txt >&2; fail "--help: the installed game does not find its English catalogue"; }
grep -q "^表示の言語: ja " <(KORRIN_LANGUAGE=ja "$p/games/korrin" --help) || fail "--help in Japanese"
if "$p/games/korrin" --no-such-option 2> bad.txt; then fail "a bad option was accepted"; fi
grep -q "unknown option" bad.txt || fail "no message for a bad option"

# Logo and title (230 frames), the demo race (one frame a line of the replay),
# and the title again: the window is closed there.
lines="$(wc -l < "$p/share/games/korrin/zdemo.txt")"
frames=$((230 + lines + 300))
KORRIN_HEADLESS=1 "$p/games/korrin" --frames "$frames" --log > run.txt 2>&1 || fail "the installed game ended with $?"
log="$t/state/korrin/korrin.log"
[ -f "$log" ] || fail "no log in \$XDG_STATE_HOME/korrin"
if grep -q "失敗" "$log"; then grep "失敗" "$log" >&2; fail "something of the data did not load"; fi
# One car for the whole demo race, one for the demo entered as the window closed.
[ "$(grep -c "フライングクラス終了" "$log")" = 2 ] || { cat "$log" >&2; fail "the demo race did not run to its end"; }
grep -q "メインスレッド終了関数終端" "$log" || fail "no clean end"
# The installed replay verifier finds the installed data by itself.
"$p/games/korrin-replay" verify "$p/share/games/korrin/zdemo.txt" > verify.txt || fail "korrin-replay verify ended with $?"
grep -q "finished after" verify.txt || fail "korrin-replay: the attract demo did not finish"
echo "installed tree and headless run: ok"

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
for f in bin/korrin lib/korrin/korrin share/korrin/zdemo.txt share/korrin/se_car1.wav share/korrin/midi/BGM-612.mid \
         share/locale/en/LC_MESSAGES/korrin.mo share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg share/metainfo/$id.metainfo.xml; do
  [ -e "$p/$f" ] || fail "$f is not installed"
done
[ ! -e "$p/share/korrin/korrin" ] || fail "the game program is in the data folder"
[ ! -e "$p/share/korrin/locale" ] || fail "the catalogues are in the data folder"
ls "$p/share/korrin" | grep -q '\.stamp$' && fail "build stamps in the data folder"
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

KORRIN_LANGUAGE=en "$p/bin/korrin" --help > help.txt || fail "korrin --help"
grep -q "game data *$p/share/korrin\$" help.txt || fail "--help: data folder"; 
grep -q "recorded race *$t/data/korrin/zzz.txt\$" help.txt || fail "--help: recorded race"
grep -q "settings *$t/config/korrin/korrin.conf\$" help.txt || fail "--help: settings file"
# The installed game finds its catalogue in share/locale.
LANGUAGE= LC_ALL= LANG=en_US.UTF-8 KORRIN_LANGUAGE=auto "$p/bin/korrin" --help > help-en.txt || fail "korrin --help in English"
grep -q "^language in force: en " help-en.txt || { cat help-en.txt >&2; fail "--help: the installed game does not find its English catalogue"; }
grep -q "^表示の言語: ja " <(KORRIN_LANGUAGE=ja "$p/bin/korrin" --help) || fail "--help in Japanese"
if "$p/bin/korrin" --no-such-option 2> bad.txt; then fail "a bad option was accepted"; fi
grep -q "unknown option" bad.txt || fail "no message for a bad option"

# Logo and title (230 frames), the demo race (one frame a line of the replay),
# and the title again: the window is closed there.
lines="$(wc -l < "$p/share/korrin/zdemo.txt")"
frames=$((230 + lines + 300))
KORRIN_HEADLESS=1 "$p/bin/korrin" --frames "$frames" --log > run.txt 2>&1 || fail "the installed game ended with $?"
log="$t/state/korrin/korrin.log"
[ -f "$log" ] || fail "no log in \$XDG_STATE_HOME/korrin"
if grep -q "失敗" "$log"; then grep "失敗" "$log" >&2; fail "something of the data did not load"; fi
# One car for the whole demo race, one for the demo entered as the window closed.
[ "$(grep -c "フライングクラス終了" "$log")" = 2 ] || { cat "$log" >&2; fail "the demo race did not run to its end"; }
grep -q "メインスレッド終了関数終端" "$log" || fail "no clean end"
# The installed replay verifier finds the installed data by itself.
"$p/bin/korrin-replay" verify "$p/share/korrin/zdemo.txt" > verify.txt || fail "korrin-replay verify ended with $?"
grep -q "finished after" verify.txt || fail "korrin-replay: the attract demo did not finish"
echo "installed tree and headless run: ok"

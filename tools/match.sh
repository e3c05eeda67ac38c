#!/usr/bin/env bash
# Plays a match between tavrik and another xboard engine, refereed by xboard, and prints tavrik's score
# and every illegal move, crash and loss on time.
#
# xboard needs an X display even with -noGUI, so the script starts a private Xvfb on a display number the
# server picks itself (-displayfd) and stops it at the end. tavrik runs from a fresh temporary directory
# holding copies of the binary and the book, so nothing it learns touches the build tree.
#
# What makes the match reliable here:
#  - xboard takes any engine line containing "not found" for a failed start; tavrik says "file not found"
#    when it has no learn file yet, so the directory gets a learn file first (one start with "quit", which
#    saves the book's positions and nothing else: the engine still starts clean).
#  - Debian's fairymax 5.0b sometimes dies (SIGSEGV) on a command it does not know; xboard sends it
#    "computer" at every game (left out with -secondComputerString "") and "result" after every game, so
#    the opponent is restarted for each game (-xreuse2).
#  - Without -popupExitMessage false, xboard -noGUI waits for a click on its final message and never exits;
#    should it hang all the same, a watchdog ends it after the longest time the games can take.
#  - -xponder keeps both engines from pondering (they share the machine); -autoCallFlag makes xboard end a
#    game on time.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: tools/match.sh [-n games] [-tc minutes] [-mps moves] [-e "engine command"] [-o pgn file]
                      [-b build dir] [-l learn file] [-a moves]
  -n    number of games, colours alternating, tavrik white first (default 2)
  -tc   minutes per time control, as xboard takes them: 1, 0.5 or 0:30 (default 1)
  -mps  moves per time control (default 40)
  -e    opponent's command line (default /usr/games/fairymax)
  -o    PGN file to write (default match.pgn; overwritten); xboard's debug file goes beside it (.debug)
  -b    build directory with the Release binary; built when missing (default build)
  -l    start tavrik from this learn file instead of a clean one (clean when the file does not exist
        yet), and copy the learned file back after the match
  -a    adjudicate a draw after this many moves (default 0: never)
Exit status: 0 when every game finished and tavrik made no illegal move, did not crash, lost no game on
time and rejected no move of the opponent; 1 when it did; 2 when the match could not be played.
EOF
}

games=2
tc=1
mps=40
engine=/usr/games/fairymax
pgn=match.pgn
build=build
learn=
adjudicate=0
while [ $# -gt 0 ]; do
    case $1 in -h | --help) usage; exit 0 ;; esac
    [ $# -ge 2 ] || { usage >&2; exit 2; }
    case $1 in
        -n) games=$2 ;;
        -tc) tc=$2 ;;
        -mps) mps=$2 ;;
        -e) engine=$2 ;;
        -o) pgn=$2 ;;
        -b) build=$2 ;;
        -l) learn=$2 ;;
        -a) adjudicate=$2 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift 2
done
for number in "$games" "$mps" "$adjudicate"; do
    [[ $number =~ ^[0-9]+$ ]] || { echo "match: not a whole number: $number" >&2; exit 2; }
done
[ "$games" -gt 0 ] && [ "$mps" -gt 0 ] || { echo "match: -n and -mps must be above 0" >&2; exit 2; }
[[ $tc =~ ^[0-9]+(\.[0-9]+)?$|^[0-9]+:[0-5][0-9]$ ]] || { echo "match: bad time control: $tc" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build="$PWD/$build" ;; esac
case $pgn in /*) ;; *) pgn="$PWD/$pgn" ;; esac

# Debian's packages; installing is skipped when they are there already.
missing=()
for package in xvfb xboard fairymax; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "match: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
read -r -a engineWords <<<"$engine"
[ ${#engineWords[@]} -gt 0 ] && command -v "${engineWords[0]}" >/dev/null ||
    { echo "match: opponent not found: $engine" >&2; exit 2; }

if [ ! -x "$build/tavrik" ]; then
    echo "match: building $build/tavrik"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target tavrik -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-match.XXXXXX")
xvfbPid=
xboardPid=
cleanUp() {
    [ -n "$xboardPid" ] && kill -KILL -- "-$xboardPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null && wait "$xvfbPid" 2>/dev/null
    rm -rf "$work"
}
trap cleanUp EXIT
trap 'exit 2' INT TERM HUP

# tavrik marks a running instance with a socket name that is private to a network namespace; a match in a
# namespace of its own neither sees nor is seen by any other tavrik on the machine (one that is seen does
# not save its learn file).
isolate=()
if unshare --net true 2>/dev/null; then isolate=(unshare --net --); fi

mkdir "$work/tavrik" "$work/opponent" "$work/home"
cp "$build/tavrik" "$work/tavrik/tavrik"
cp "$root/data/tavrik.boo" "$work/tavrik/tavrik.boo"
if [ -n "$learn" ] && [ -f "$learn" ]; then
    cp "$learn" "$work/tavrik/tavrik.lrn"
else
    echo quit | "${isolate[@]}" "$work/tavrik/tavrik" >/dev/null 2>&1
fi
rm -f "$work/tavrik/tavrik_games.pgn" "$work/tavrik/tavrik.log"
[ -f "$work/tavrik/tavrik.lrn" ] || { echo "match: tavrik did not write its learn file" >&2; exit 2; }

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfbPid=$!
for _ in $(seq 100); do
    grep -q '^[0-9]' "$work/display" 2>/dev/null && break
    kill -0 "$xvfbPid" 2>/dev/null || break
    sleep 0.1
done
display=$(head -n 1 "$work/display" 2>/dev/null || true)
[[ $display =~ ^[0-9]+$ ]] || { echo "match: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }

# A game lasts at most 200 moves a side (tavrik's game record holds 400); each side then uses at most
# ceil(200 / mps) time controls. The watchdog only guards against a hung xboard.
if [[ $tc == *:* ]]; then
    tcSeconds=$((10#${tc%%:*} * 60 + 10#${tc##*:}))
else
    tcSeconds=$(awk -v m="$tc" 'BEGIN { printf "%d", m * 60 + 0.999 }')
fi
limit=$((games * (2 * ((200 + mps - 1) / mps) * tcSeconds + 60) + 60))

echo "match: tavrik vs $engine, games: $games, time control: $mps moves in $tc min"
(
    cd "$work"
    # timeout leads a process group of its own and kills all of it: xboard and both engines.
    exec setsid timeout -s KILL "$limit" "${isolate[@]}" env HOME="$work/home" DISPLAY=":$display" \
        /usr/games/xboard -noGUI \
        -fcp "$work/tavrik/tavrik" -fd "$work/tavrik" -fn tavrik \
        -scp "$engine" -sd "$work/opponent" -secondComputerString "" -xreuse2 \
        -mg "$games" -tc "$tc" -mps "$mps" -adjudicateDrawMoves "$adjudicate" \
        -xponder -autoCallFlag true -popupExitMessage false -soundProgram "" -saveSettingsOnExit false \
        -sgf "$work/games.pgn" -debug -nameOfDebugFile "$work/xboard.debug" \
        </dev/null >"$work/xboard.out" 2>&1
) &
xboardPid=$!
status=0
wait "$xboardPid" || status=$?
xboardPid=

mkdir -p "$(dirname "$pgn")"
cp "$work/games.pgn" "$pgn" 2>/dev/null || : >"$pgn"
cp "$work/xboard.debug" "${pgn%.pgn}.debug" 2>/dev/null || true
[ -n "$learn" ] && cp "$work/tavrik/tavrik.lrn" "$learn"
if [ "$status" -eq 137 ]; then
    echo "match: xboard hung and was ended after ${limit}s"
elif [ "$status" -ne 0 ]; then
    echo "match: xboard ended with status $status"
fi
grep -v '^ALSA\|^aplay' "$work/xboard.out" || true

# tavrik answers a move it cannot parse with "#error: <move>"; xboard merges the engines' standard error
# into what it reads, so the debug file holds those lines too.
rejected=$(grep -cE '<first : #error: [a-h][1-8][a-h][1-8][qrbn]?$' "$work/xboard.debug" 2>/dev/null || true)
crashedOutside=$(grep -ciE 'first chess program .*(exited|died)|error (writing to|reading from) first' \
    "$work/xboard.debug" 2>/dev/null || true)

awk -v games="$games" -v rejected="${rejected:-0}" -v crashedOutside="${crashedOutside:-0}" '
function finish(   tavrikWhite, reason, who, loser, opponentName) {
    played++
    tavrikWhite = round % 2 == 1
    opponentName = tavrikWhite ? black : white
    if (result == "1-0") outcome = tavrikWhite ? "win" : "loss"
    else if (result == "0-1") outcome = tavrikWhite ? "loss" : "win"
    else if (result == "1/2-1/2") outcome = "draw"
    else outcome = "unfinished"
    count[outcome]++
    reason = ""
    if (match(moves, /\{[^{}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/)) {
        reason = substr(moves, RSTART + 1, RLENGTH)
        sub(/\}.*/, "", reason)
    }
    # The side that lost is the one that made the illegal move or lost on time; an engine error names
    # the engine by its place (tavrik is always the first).
    loser = outcome == "loss" ? "tavrik" : outcome == "win" ? "opponent" : ""
    if (reason ~ /invalid move|[Ii]llegal move/ && loser != "") illegal[loser]++
    if (reason ~ /on time|flag fell|[Tt]ime forfeit/ && loser != "") timeLoss[loser]++
    if (reason ~ /chess program|exited unexpectedly|crash/) {
        who = reason ~ /first/ ? "tavrik" : "opponent"
        crash[who]++
    }
    printf "game %d: tavrik %s vs %s: %s %s {%s}\n", round, tavrikWhite ? "white" : "black", opponentName, \
        result, outcome, reason
    name = opponentName
    inGame = 0
}
/^\[Round "/ { split($0, f, "\""); round = f[2] + 0; inGame = 1; moves = ""; result = "*" }
/^\[White "/ { split($0, f, "\""); white = f[2] }
/^\[Black "/ { split($0, f, "\""); black = f[2] }
/^\[Result "/ { split($0, f, "\""); result = f[2] }
/^[^[]/ && inGame {
    moves = moves " " $0
    if (moves ~ /(1-0|0-1|1\/2-1\/2|\*) *$/) finish()
}
END {
    printf "\ntavrik vs %s: games played %d of %d: +%d =%d -%d", name, played, games, count["win"], \
        count["draw"], count["loss"]
    if (count["unfinished"]) printf ", %d unfinished", count["unfinished"]
    printf " (score %.1f of %d)\n", count["win"] + count["draw"] / 2, played
    printf "illegal moves: tavrik %d, opponent %d\n", illegal["tavrik"], illegal["opponent"]
    printf "crashes: tavrik %d, opponent %d\n", crash["tavrik"], crash["opponent"]
    printf "losses on time: tavrik %d, opponent %d\n", timeLoss["tavrik"], timeLoss["opponent"]
    printf "opponent moves tavrik rejected: %d\n", rejected
    if (crashedOutside) printf "tavrik errors in the debug file: %d\n", crashedOutside
    if (played < games || count["unfinished"]) exit 2
    if (illegal["tavrik"] || crash["tavrik"] || crashedOutside || timeLoss["tavrik"] || rejected) exit 1
}' "$pgn"

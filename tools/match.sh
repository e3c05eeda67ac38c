#!/usr/bin/env bash
# Plays matches between tavrik and other xboard engines, refereed by xboard, and prints for each opponent
# tavrik's score, the Elo difference with its 95 % margin and the likelihood of superiority, and every
# illegal move, crash and loss on time of either side.
#
# Every game has a temporary directory, an xboard, an X display and a network namespace of its own, so
# games can run at the same time (-j) without seeing each other:
#  - xboard needs an X display even with -noGUI: each game starts a private Xvfb on a display number the
#    server picks itself (-displayfd) and stops it at the end.
#  - tavrik marks a running instance with a socket name that is private to a network namespace, and only
#    the first instance of a namespace saves what it learned; a game in a namespace of its own neither
#    sees nor is seen by any other tavrik on the machine.
#  - tavrik runs from copies of the binary, the book and the build's learn file, so nothing it learns
#    touches the build tree (unless -l asks for it).
#
# What makes the games reliable here:
#  - xboard takes any engine line containing "not found" for a failed start; tavrik says "file not found"
#    when it has no learn file yet, so the directory always gets one: the build's, or else one written by
#    starting the engine once with "quit" (the book's positions and nothing else).
#  - Debian's fairymax 5.0b sometimes dies (SIGSEGV) on a command it does not know; xboard sends it
#    "computer" at every game, left out with -secondComputerString "".
#  - Without -popupExitMessage false, xboard -noGUI waits for a click on its final message and never exits;
#    should it hang all the same, a watchdog ends it after the longest time the game can take.
#  - -xponder keeps both engines from pondering (they share the machine); -autoCallFlag makes xboard end a
#    game on time.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: tools/match.sh [-n games] [-tc minutes] [-mps moves] [-inc seconds] [-e "engine command"]...
                      [-j parallel games] [-o pgn file] [-b build dir] [-l learn file] [-a moves]
  -n    games against each opponent, colours alternating, tavrik white first (default 2)
  -tc   minutes per time control, as xboard takes them: 1, 0.5 or 0:30 (default 1)
  -mps  moves per time control (default 40); 0: sudden death, the whole game in -tc minutes
  -inc  seconds added to a clock after each of its side's moves; the whole game is then played in -tc
        minutes plus the increments (-mps does not count); -inc 0 is sudden death too
  -e    an opponent's command line (default /usr/games/fairymax); repeat it for a gauntlet: -n games
        against each, one summary row each
  -j    games played at the same time (default 1)
  -o    PGN file to write, every game in game order (default match.pgn; overwritten); xboard's debug
        output of all games goes beside it (.debug)
  -b    build directory with the Release binary; built when missing (default build)
  -l    start tavrik from this learn file instead of a clean one (clean when the file does not exist
        yet), and copy the learned file back after each game, so that the games learn one after
        another (needs -j 1)
  -a    adjudicate a draw after this many moves (default 0: never)
Exit status: 0 when every game finished and tavrik made no illegal move, did not crash, lost no game on
time and rejected no move of an opponent; 1 when it did; 2 when the games could not all be played.
EOF
}

games=2
tc=1
mps=40
inc=
engines=()
parallel=1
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
        -inc) inc=$2 ;;
        -e) engines+=("$2") ;;
        -j) parallel=$2 ;;
        -o) pgn=$2 ;;
        -b) build=$2 ;;
        -l) learn=$2 ;;
        -a) adjudicate=$2 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift 2
done
[ ${#engines[@]} -gt 0 ] || engines=(/usr/games/fairymax)
for number in "$games" "$mps" "$parallel" "$adjudicate" ${inc:+"$inc"}; do
    [[ $number =~ ^[0-9]+$ ]] || { echo "match: not a whole number: $number" >&2; exit 2; }
done
[ "$games" -gt 0 ] && [ "$parallel" -gt 0 ] || { echo "match: -n and -j must be above 0" >&2; exit 2; }
[[ $tc =~ ^[0-9]+(\.[0-9]+)?$|^[0-9]+:[0-5][0-9]$ ]] || { echo "match: bad time control: $tc" >&2; exit 2; }
[ -z "$learn" ] || [ "$parallel" -eq 1 ] ||
    { echo "match: -l needs -j 1: games played at the same time cannot learn from each other" >&2; exit 2; }
# xboard's own form of sudden death is an increment of 0.
[ "$mps" -gt 0 ] || inc=${inc:-0}

root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build="$PWD/$build" ;; esac
case $pgn in /*) ;; *) pgn="$PWD/$pgn" ;; esac
case $learn in /* | '') ;; *) learn="$PWD/$learn" ;; esac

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
for engine in "${engines[@]}"; do
    read -r -a engineWords <<<"$engine"
    [ ${#engineWords[@]} -gt 0 ] && command -v "${engineWords[0]}" >/dev/null ||
        { echo "match: opponent not found: $engine" >&2; exit 2; }
done

if [ ! -x "$build/tavrik" ]; then
    echo "match: building $build/tavrik"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target tavrik -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
fi

isolate=()
if unshare --net true 2>/dev/null; then isolate=(unshare --net --); fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-match.XXXXXX")
running=()
declare -A gameOf
cleanUp() {
    local pid
    for pid in "${running[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${running[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanUp EXIT
trap 'exit 2' INT TERM HUP

# The learn file every game starts from, unless -l gives one: the one the build wrote from the book
# (learn-file/ keeps it as written; the copy beside the binary may have learned since), or else one that
# the engine writes at its first "quit".
mkdir "$work/clean"
if [ -f "$build/learn-file/tavrik.lrn" ]; then
    cp "$build/learn-file/tavrik.lrn" "$work/clean/tavrik.lrn"
elif [ -f "$build/tavrik.lrn" ]; then
    cp "$build/tavrik.lrn" "$work/clean/tavrik.lrn"
else
    cp "$build/tavrik" "$root/data/tavrik.boo" "$work/clean/"
    echo quit | "${isolate[@]}" "$work/clean/tavrik" >/dev/null 2>&1 || true
fi
[ -f "$work/clean/tavrik.lrn" ] || { echo "match: tavrik did not write its learn file" >&2; exit 2; }

if [[ $tc == *:* ]]; then
    tcSeconds=$((10#${tc%%:*} * 60 + 10#${tc##*:}))
else
    tcSeconds=$(awk -v m="$tc" 'BEGIN { printf "%d", m * 60 + 0.999 }')
fi
# A game lasts at most 200 moves a side (tavrik's game record holds 400): each side then uses at most
# ceil(200 / mps) time controls, or one time control and 200 increments. The watchdog only guards against
# a hung xboard.
# xboard takes a fraction of a minute in its -mps mode only; minutes and seconds it takes in both.
xboardTc=$((tcSeconds / 60)):$(printf %02d $((tcSeconds % 60)))
if [ -n "$inc" ]; then
    limit=$((2 * (tcSeconds + 200 * inc) + 120))
    clock=(-tc "$xboardTc" -inc "$inc")
    if [ "$inc" -gt 0 ]; then clockText="$tc min + $inc s a move"; else clockText="$tc min sudden death"; fi
else
    limit=$((2 * ((200 + mps - 1) / mps) * tcSeconds + 120))
    clock=(-tc "$xboardTc" -mps "$mps")
    clockText="$mps moves in $tc min"
fi

# Plays game $1 against engine number $2 with tavrik playing $3 (white or black) in $work/game-$1, and
# leaves there the PGN, xboard's output and debug file, and "done" with xboard's exit status.
playGame() {
    local dir="$work/game-$1" engine=${engines[$2]} colour=$3 xvfbPid= xboardPid= display status=0
    trap '[ -n "$xboardPid" ] && kill -KILL -- "-$xboardPid" 2>/dev/null
          [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null && wait "$xvfbPid" 2>/dev/null' EXIT
    trap 'exit 2' TERM INT HUP
    mkdir -p "$dir/tavrik" "$dir/opponent" "$dir/home"
    cp "$build/tavrik" "$dir/tavrik/tavrik"
    cp "$root/data/tavrik.boo" "$dir/tavrik/tavrik.boo"
    if [ -n "$learn" ] && [ -f "$learn" ]; then
        cp "$learn" "$dir/tavrik/tavrik.lrn"
    else
        cp "$work/clean/tavrik.lrn" "$dir/tavrik/tavrik.lrn"
    fi

    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfbPid=$!
    for _ in $(seq 100); do
        grep -q '^[0-9]' "$dir/display" 2>/dev/null && break
        kill -0 "$xvfbPid" 2>/dev/null || break
        sleep 0.1
    done
    display=$(head -n 1 "$dir/display" 2>/dev/null || true)
    if ! [[ $display =~ ^[0-9]+$ ]]; then
        { echo "Xvfb did not start"; cat "$dir/xvfb.log"; } >"$dir/xboard.out"
        echo 2 >"$dir/done"
        return
    fi
    (
        cd "$dir"
        # timeout leads a process group of its own and kills all of it: xboard and both engines.
        exec setsid timeout -s KILL "$limit" "${isolate[@]}" env HOME="$dir/home" DISPLAY=":$display" \
            /usr/games/xboard -noGUI \
            -fcp "$dir/tavrik/tavrik" -fd "$dir/tavrik" -fn tavrik -firstPlaysBlack "$([ "$colour" = black ] &&
                echo true || echo false)" \
            -scp "$engine" -sd "$dir/opponent" -secondComputerString "" \
            -mg 1 "${clock[@]}" -adjudicateDrawMoves "$adjudicate" \
            -xponder -autoCallFlag true -popupExitMessage false -soundProgram "" -saveSettingsOnExit false \
            -sgf "$dir/game.pgn" -debug -nameOfDebugFile "$dir/xboard.debug" \
            </dev/null >"$dir/xboard.out" 2>&1
    ) &
    xboardPid=$!
    wait "$xboardPid" || status=$?
    xboardPid=
    [ -n "$learn" ] && cp "$dir/tavrik/tavrik.lrn" "$learn"
    echo "$status" >"$dir/done"
}

# Reads one game's PGN and prints its line and a record of its faults for the summary:
# "record <engine> <outcome> <illegal tavrik> <illegal opponent> <crash t.> <crash o.> <time t.> <time o.>"
# and "name <engine> <opponent's name>".
readGame() {
    local dir="$work/game-$1" rejected crashedOutside status
    status=$(cat "$dir/done")
    # tavrik answers a move it cannot parse with "#error: <move>"; xboard merges the engines' standard error
    # into what it reads, so the debug file holds those lines too.
    rejected=$(grep -cE '<first : #error: [a-h][1-8][a-h][1-8][qrbn]?$' "$dir/xboard.debug" 2>/dev/null || true)
    crashedOutside=$(grep -ciE 'first chess program .*(exited|died)|error (writing to|reading from) first' \
        "$dir/xboard.debug" 2>/dev/null || true)
    if [ "$status" -eq 137 ]; then
        echo "game $1: xboard hung and was ended after ${limit}s"
    elif [ "$status" -ne 0 ]; then
        echo "game $1: xboard ended with status $status"
    fi
    grep -v '^ALSA\|^aplay\|^$\|final score' "$dir/xboard.out" | sed "s/^/game $1: xboard: /" || true
    if [ ! -s "$dir/game.pgn" ]; then
        printf 'game %d: no game recorded\nrecord %d unfinished 0 0 0 0 0 0 %d\n' "$1" "$2" "${rejected:-0}"
        return
    fi
    awk -v game="$1" -v engine="$2" -v colour="$3" -v rejected="${rejected:-0}" \
        -v crashedOutside="${crashedOutside:-0}" '
    /^\[White "/ { split($0, f, "\""); white = f[2] }
    /^\[Black "/ { split($0, f, "\""); black = f[2] }
    /^\[Result "/ { split($0, f, "\""); result = f[2] }
    /^[^[]/ { moves = moves " " $0 }
    END {
        if (result == "") result = "*"
        tavrikWhite = colour == "white"
        name = tavrikWhite ? black : white
        if (result == "1-0") outcome = tavrikWhite ? "win" : "loss"
        else if (result == "0-1") outcome = tavrikWhite ? "loss" : "win"
        else if (result == "1/2-1/2") outcome = "draw"
        else outcome = "unfinished"
        reason = ""
        if (match(moves, /\{[^{}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/)) {
            reason = substr(moves, RSTART + 1, RLENGTH)
            sub(/\}.*/, "", reason)
        }
        # The side that lost is the one that made the illegal move or lost on time; an engine error names
        # the engine by its place (tavrik is always the first).
        loser = outcome == "loss" ? "tavrik" : outcome == "win" ? "opponent" : ""
        if (reason ~ /invalid move|[Ii]llegal move/ && loser != "") illegal[loser]++
        # "Black wins on time": the flag of White fell. That counts also when the winner has too little left
        # to mate and the game is drawn ("... on time but bare king").
        if (match(reason, /(White|Black) wins on time/)) {
            flagged = substr(reason, RSTART, 5) == "White" ? "black" : "white"
            timeLoss[flagged == colour ? "tavrik" : "opponent"]++
        } else if (reason ~ /on time|flag fell|[Tt]ime forfeit/ && loser != "") timeLoss[loser]++
        if (reason ~ /chess program|exited unexpectedly|crash/) crash[reason ~ /first/ ? "tavrik" : "opponent"]++
        if (crashedOutside && !crash["tavrik"]) crash["tavrik"]++
        printf "game %d: tavrik %s vs %s: %s %s {%s}\n", game, colour, name == "" ? "?" : name, result, \
            outcome, reason
        if (rejected) printf "game %d: opponent moves tavrik rejected: %d\n", game, rejected
        printf "record %d %s %d %d %d %d %d %d %d\n", engine, outcome, illegal["tavrik"], illegal["opponent"], \
            crash["tavrik"], crash["opponent"], timeLoss["tavrik"], timeLoss["opponent"], rejected
        if (name != "") printf "name %d %s\n", engine, name
    }' "$dir/game.pgn"
}

total=$((games * ${#engines[@]}))
echo "match: tavrik vs ${engines[*]}: $games games each, $clockText, $parallel at a time"

# Game k (from 1) is game (k - 1) % games + 1 against engine (k - 1) / games; tavrik is white in odd ones.
next=1
shown=1
: >"$work/records"
mkdir -p "$(dirname "$pgn")"
: >"$pgn"
: >"${pgn%.pgn}.debug"
while [ "$shown" -le "$total" ]; do
    while [ "$next" -le "$total" ] && [ "${#running[@]}" -lt "$parallel" ] &&
        { [ -z "$learn" ] || [ "$next" -eq "$shown" ]; }; do
        engineIndex=$(((next - 1) / games))
        colour=white
        [ $(((next - 1) % games % 2)) -eq 1 ] && colour=black
        playGame "$next" "$engineIndex" "$colour" &
        running+=($!)
        gameOf[$!]=$next
        next=$((next + 1))
    done
    [ "${#running[@]}" -eq 0 ] || wait -n "${running[@]}" 2>/dev/null || true
    stillRunning=()
    for pid in "${running[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            stillRunning+=("$pid")
        else
            wait "$pid" 2>/dev/null || true
            # A game whose script failed before xboard's end counts as not played.
            if [ ! -f "$work/game-${gameOf[$pid]}/done" ]; then
                mkdir -p "$work/game-${gameOf[$pid]}"
                echo 2 >"$work/game-${gameOf[$pid]}/done"
            fi
        fi
    done
    running=("${stillRunning[@]}")
    # Lines come out in game order, as soon as every game before has finished.
    while [ "$shown" -le "$total" ] && [ -f "$work/game-$shown/done" ]; do
        engineIndex=$(((shown - 1) / games))
        colour=white
        [ $(((shown - 1) % games % 2)) -eq 1 ] && colour=black
        readGame "$shown" "$engineIndex" "$colour" >"$work/game-$shown/lines"
        grep -v '^record \|^name ' "$work/game-$shown/lines" || true
        grep '^record \|^name ' "$work/game-$shown/lines" >>"$work/records" || true
        if [ -f "$work/game-$shown/game.pgn" ]; then
            sed "s/^\[Round \".*\"\]/[Round \"$shown\"]/" "$work/game-$shown/game.pgn" >>"$pgn"
        fi
        { echo "==== game $shown"; cat "$work/game-$shown/xboard.debug" 2>/dev/null || true; } >>"${pgn%.pgn}.debug"
        rm -rf "$work/game-$shown/tavrik" "$work/game-$shown/opponent" "$work/game-$shown/home"
        shown=$((shown + 1))
    done
done

echo
printf '%-22s %5s %4s %4s %4s %6s  %-7s %-7s %-7s %-8s  %s\n' opponent games '+' '=' '-' score illegal \
    crashes 'on time' rejected 'Elo (95 %), LOS'
status=0
unfinishedText=
for index in "${!engines[@]}"; do
    name=$(awk -v e="$index" '$1 == "name" && $2 == e { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' \
        "$work/records")
    [ -n "$name" ] || name=$(basename "${engines[$index]%% *}")
    read -r played wins draws losses unfinished it io ct co tt to rejected < <(awk -v e="$index" '
        $1 == "record" && $2 == e {
            n++; c[$3]++; it += $4; io += $5; ct += $6; co += $7; tt += $8; to += $9; rj += $10
        }
        END { print n - c["unfinished"], c["win"] + 0, c["draw"] + 0, c["loss"] + 0, c["unfinished"] + 0,
              it + 0, io + 0, ct + 0, co + 0, tt + 0, to + 0, rj + 0 }' "$work/records")
    score=$(awk -v w="$wins" -v d="$draws" 'BEGIN { printf "%.1f", w + d / 2 }')
    printf '%-22s %5d %4d %4d %4d %6s  %-7s %-7s %-7s %-8s  %s\n' "${name:0:22}" "$played" "$wins" "$draws" \
        "$losses" "$score" "$it/$io" "$ct/$co" "$tt/$to" "$rejected" "$("$root/tools/elo.sh" "$wins" "$draws" "$losses")"
    if [ "$unfinished" -gt 0 ]; then
        unfinishedText+="$unfinished of the games against $name did not finish. "
        status=2
    elif [ "$it" -gt 0 ] || [ "$ct" -gt 0 ] || [ "$tt" -gt 0 ] || [ "$rejected" -gt 0 ]; then
        [ "$status" -eq 2 ] || status=1
    fi
done
echo "(games finished; faults: tavrik/opponent; Elo and LOS are tavrik's)"
[ -z "$unfinishedText" ] || echo "$unfinishedText"
exit "$status"

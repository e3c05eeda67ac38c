#!/usr/bin/env bash
# Plays matches between tavrik and other xboard or UCI engines, refereed by xboard, and prints for each opponent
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
#  - Where the system allows it, each game also has a process namespace of its own, whose first process
#    runs xboard: when xboard has ended it gives the engines a few seconds to finish ("quit" makes tavrik
#    save what it learned), then ends, and the kernel ends every process left in the namespace with it.
#    Engines that keep searching after "quit" (Sjeng was seen to) cannot outlive their game. Without such
#    namespaces the game's process group is killed instead. Either way every process of a game carries
#    the variable TAVRIK_MATCH_GAME in its environment, and any found after the game, or when the script
#    ends or is interrupted, is killed and reported.
#  - UCI engines (tavrik itself with -uci, opponents given as uci:command) play through Debian's polyglot,
#    from an ini file written for each game, which also sets the UCI options given with -opt and -skill;
#    polyglot's log of each game goes into the debug file. xboard's memory, cores and egtpath commands do
#    not reach polyglot (it would turn them into Hash, Threads and SyzygyPath over the ini file's values),
#    and each game's log is checked for every option given, set to the value given.
#
# What makes the games reliable here:
#  - xboard takes any engine line containing "not found" for a failed start; tavrik says "file not found"
#    when it has no learn file yet, so the directory always gets one: the build's, or else one written by
#    starting the engine once with "quit" (the book's positions and nothing else).
#  - Debian's fairymax 5.0b sometimes dies (SIGSEGV) on a command it does not know; xboard sends it
#    "computer" at every game, left out with -secondComputerString "".
#  - Without -popupExitMessage false, xboard -noGUI waits for a click on its final message and never exits;
#    should it hang all the same, a watchdog ends it after the longest time the game can take.
#  - -xponder keeps both engines from pondering (they share the machine) unless -ponder is given;
#    -autoCallFlag makes xboard end a game on time.
# The whole script is one block, read to its end before it runs: the file may change while a long match
# plays (a pull, an edit) without the running copy reading half of the new text.
{
set -euo pipefail

usage() {
    cat <<'EOF2'
usage: tools/match.sh [-n games] [-tc minutes] [-mps moves] [-inc seconds] [-e "engine command"
                      [-opt "name=value"]... [-skill level]]... [-j parallel games] [-o pgn file]
                      [-b build dir] [-l learn file] [-a moves] [-variant fischerandom [-seed N]]
                      [-ponder] [-uci [-topt "name=value"]...] [-show]
  -n    games against each opponent, colours alternating, tavrik white first (default 2)
  -tc   minutes per time control, as xboard takes them: 1, 0.5 or 0:30 (default 1)
  -mps  moves per time control (default 40); 0: sudden death, the whole game in -tc minutes
  -inc  seconds added to a clock after each of its side's moves, fractions allowed (0.1); the whole game
        is then played in -tc minutes plus the increments (-mps does not count); -inc 0 is sudden death.
        polyglot 2.0.4 tells a UCI engine of whole seconds only: 0.1 reaches it as no increment (its
        clock still gets the increments)
  -e    an opponent's command line (default /usr/games/fairymax); repeat it for a gauntlet: -n games
        against each, one summary row each. "uci:command" is a UCI engine, played through polyglot:
        -e uci:/usr/games/stockfish, -e uci:/usr/games/glaurung, -e uci:/usr/games/toga2
  -opt  a UCI option of the opponent of the -e before it, set at its start: -opt "Hash=16"; repeat it
        for more options. Otherwise the engine keeps its own defaults (xboard's memory and cores do not
        reach it). An option that polyglot's log does not show set to the value given (a name the engine
        does not have) is reported for each game, and the exit status is 2; an empty value is refused
        (polyglot would drop it)
  -skill  the same as -opt "Skill Level=N" (Stockfish: 0 to 20)
  -j    games played at the same time (default 1)
  -o    PGN file to write, every game in game order (default match.pgn; overwritten); xboard's debug
        output of all games goes beside it (.debug), with polyglot's logs where it ran
  -b    build directory with the Release binary; built when missing (default build)
  -l    start tavrik from this learn file instead of a clean one (clean when the file does not exist
        yet), and copy the learned file back after each game, so that the games learn one after
        another (needs -j 1)
  -a    adjudicate a draw after this many moves (default 0: never)
  -variant  fischerandom plays Chess960: every two games (tavrik white, then black) start from one of the
        960 start positions (standard numbering, 518 the standard one), drawn with -seed; the default is
        normal, standard chess. The opponents must play the variant (Stockfish and Glaurung through
        polyglot do)
  -seed the seed of the start positions' draw (default 1): the same seed, the same positions
  -ponder  both sides ponder (think on the opponent's time; each game then keeps two cores busy);
        without it neither does
  -uci  tavrik plays in its UCI mode, through polyglot, instead of xboard's protocol
  -topt a UCI option of tavrik's, set at its start (needs -uci): -topt "UCI_LimitStrength=true"
        -topt "UCI_Elo=1500"; repeat it for more options
  -show print the watchdog's limit, xboard's command of each opponent's first game and the polyglot
        starters and ini files, then exit without installing, building or playing anything
The summary names each opponent with the options given, and says what xboard or polyglot set in tavrik.
Exit status: 0 when every game finished and tavrik made no illegal move, did not crash, lost no game on
time and rejected no move of an opponent; 1 when it did; 2 when the games could not all be played, or not
with the options given.
EOF2
}

games=2
tc=1
mps=40
inc=
engines=()
engineOptions=()
parallel=1
pgn=match.pgn
build=build
learn=
adjudicate=0
variant=normal
seed=1
ponder=false
tavrikUci=false
tavrikOptions=
show=false
# Adds UCI option $2 (name=value) to the last opponent given; $1 is the option that asked for it.
addOption() {
    if [ ${#engines[@]} -eq 0 ] || [[ ${engines[-1]} != uci:* ]]; then
        echo "match: $1 must follow the -e of a UCI opponent (-e uci:command)" >&2
        exit 2
    fi
    [[ $2 =~ ^[^=]*[^=[:space:]][^=]*=.*$ ]] || { echo "match: not name=value: $2" >&2; exit 2; }
    # polyglot drops an ini line whose value is empty: such an option would never reach the engine.
    [[ ${2#*=} =~ [^[:space:]] ]] || { echo "match: polyglot cannot set an empty value: $2" >&2; exit 2; }
    engineOptions[-1]+="$2"$'\n'
}
while [ $# -gt 0 ]; do
    case $1 in
        -h | --help) usage; exit 0 ;;
        -ponder) ponder=true; shift; continue ;;
        -uci) tavrikUci=true; shift; continue ;;
        -show) show=true; shift; continue ;;
    esac
    [ $# -ge 2 ] || { usage >&2; exit 2; }
    case $1 in
        -n) games=$2 ;;
        -tc) tc=$2 ;;
        -mps) mps=$2 ;;
        -inc) inc=$2 ;;
        -e) engines+=("$2"); engineOptions+=("") ;;
        -opt) addOption "$1" "$2" ;;
        -skill)
            [[ $2 =~ ^[0-9]+$ ]] || { echo "match: not a whole number: $2" >&2; exit 2; }
            addOption "$1" "Skill Level=$2" ;;
        -j) parallel=$2 ;;
        -o) pgn=$2 ;;
        -b) build=$2 ;;
        -l) learn=$2 ;;
        -a) adjudicate=$2 ;;
        -topt)
            [[ $2 =~ ^[^=]*[^=[:space:]][^=]*=.*$ ]] || { echo "match: not name=value: $2" >&2; exit 2; }
            tavrikOptions+="$2"$'\n' ;;
        -variant) variant=$2 ;;
        -seed) seed=$2 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift 2
done
[ ${#engines[@]} -gt 0 ] || { engines=(/usr/games/fairymax); engineOptions=(""); }
[ -z "$tavrikOptions" ] || [ "$tavrikUci" = true ] || { echo "match: -topt needs -uci" >&2; exit 2; }
[ "$variant" = normal ] || [ "$variant" = fischerandom ] ||
    { echo "match: -variant takes normal or fischerandom, not $variant" >&2; exit 2; }
for number in "$games" "$mps" "$parallel" "$adjudicate" "$seed"; do
    [[ $number =~ ^[0-9]+$ ]] || { echo "match: not a whole number: $number" >&2; exit 2; }
done
[ -z "$inc" ] || [[ $inc =~ ^[0-9]*\.?[0-9]+$ ]] || { echo "match: not a number of seconds: $inc" >&2; exit 2; }
[ "$games" -gt 0 ] && [ "$parallel" -gt 0 ] || { echo "match: -n and -j must be above 0" >&2; exit 2; }
[[ $tc =~ ^[0-9]+(\.[0-9]+)?$|^[0-9]+:[0-5][0-9]$ ]] || { echo "match: bad time control: $tc" >&2; exit 2; }
[ -z "$learn" ] || [ "$parallel" -eq 1 ] ||
    { echo "match: -l needs -j 1: games played at the same time cannot learn from each other" >&2; exit 2; }
for engine in "${engines[@]}"; do
    [ -n "${engine#uci:}" ] || { echo "match: no engine command in -e \"$engine\"" >&2; exit 2; }
done
# xboard's own form of sudden death is an increment of 0.
[ "$mps" -gt 0 ] || inc=${inc:-0}

PATH=$PATH:/usr/games
polyglot=$(command -v polyglot || echo /usr/games/polyglot)
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build="$PWD/$build" ;; esac
case $pgn in /*) ;; *) pgn="$PWD/$pgn" ;; esac
case $learn in /* | '') ;; *) learn="$PWD/$learn" ;; esac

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
    limit=$(awk -v t="$tcSeconds" -v i="$inc" 'BEGIN { l = 2 * (t + 200 * i) + 120; printf "%d", l + (l > int(l)) }')
    clock=(-tc "$xboardTc" -inc "$inc")
    if awk -v i="$inc" 'BEGIN { exit !(i > 0) }'; then
        clockText="$tc min + $inc s a move"
    else
        clockText="$tc min sudden death"
    fi
else
    limit=$((2 * ((200 + mps - 1) / mps) * tcSeconds + 120))
    clock=(-tc "$xboardTc" -mps "$mps")
    clockText="$mps moves in $tc min"
fi
pondering=(-xponder)
[ "$ponder" = false ] || { pondering=(-ponder); clockText+=", pondering"; }
[ "$tavrikUci" = false ] || clockText+=", tavrik in UCI mode"
[ -z "$tavrikOptions" ] || { options=${tavrikOptions%$'\n'}; clockText+=" (${options//$'\n'/, })"; }

# The name of opponent $1 in the summary: its name in the PGN (or its command), and its UCI options.
labelOf() {
    local options=${engineOptions[$1]%$'\n'}
    printf '%s%s' "$2" "${options:+ (${options//$'\n'/, })}"
}

# Writes a polyglot ini file $1 for the UCI engine command $2 started in directory $3, logging to $4,
# with the UCI options (name=value lines) $5. polyglot reads ; # [ ] = \ as its own unless escaped by \.
writePolyglotIni() {
    local line name value
    quoteIni() { sed 's/[][;#=\\]/\\&/g' <<<"$1"; }
    {
        echo "[PolyGlot]"
        echo "EngineCommand = $(quoteIni "$2")"
        echo "EngineDir = $(quoteIni "$3")"
        echo "Log = true"
        echo "LogFile = $(quoteIni "$4")"
        echo "Book = false"
        echo "Resign = false"
        echo "[Engine]"
        while IFS= read -r line; do
            [ -n "$line" ] || continue
            name=${line%%=*}
            value=${line#*=}
            echo "$(quoteIni "$name") = $(quoteIni "$value")"
        done <<<"$5"
    } >"$1"
}

# Writes the script $1/polyglot.sh that xboard starts for a UCI engine: polyglot with the ini file
# $1/polyglot.ini, reading what xboard sends through a filter that drops "memory", "cores" and "egtpath".
# polyglot turns those into setoption Hash, Threads and SyzygyPath, which would override the values the ini
# file set (xboard sends every engine its own memory 68 and cores 1): the engine keeps its defaults and the
# options given, nothing else.
writePolyglotStarter() {
    {
        echo "#!/bin/sh"
        echo "sed -u -e '/^memory /d' -e '/^cores /d' -e '/^egtpath /d' | exec $(printf %q "$polyglot") $(printf %q "$1/polyglot.ini")"
    } >"$1/polyglot.sh"
    chmod +x "$1/polyglot.sh"
}

# The start position numbers of a Chess960 match, one for each pair of games, drawn from a 64-bit linear
# congruential sequence seeded with $seed: the same numbers with every bash and on every machine.
chess960Numbers=()
state=$seed
for _ in $(seq $(((games + 1) / 2 * ${#engines[@]}))); do
    state=$((state * 6364136223846793005 + 1442695040888963407))
    chess960Numbers+=($((((state >> 33) & 0x7fffffff) % 960)))
done

# The FEN of Chess960 start position $1: the light-squared bishop by n mod 4, the dark one by the next
# factor of 4, the queen by the next of 6 on the squares left, the knights by what remains (0 to 9), then
# rook, king, rook; castling rights in Shredder letters (the rooks' files).
chess960Fen() {
    local n=$1 row=(. . . . . . . .) free=() f knights rights="" rooks=()
    row[$((2 * (n % 4) + 1))]=B; n=$((n / 4))
    row[$((2 * (n % 4)))]=B; n=$((n / 4))
    for f in 0 1 2 3 4 5 6 7; do [ "${row[$f]}" = . ] && free+=("$f"); done
    row[${free[$((n % 6))]}]=Q; n=$((n / 6))
    free=()
    for f in 0 1 2 3 4 5 6 7; do [ "${row[$f]}" = . ] && free+=("$f"); done
    knights=(01 02 03 04 12 13 14 23 24 34)
    row[${free[${knights[$n]:0:1}]}]=N
    row[${free[${knights[$n]:1:1}]}]=N
    free=()
    for f in 0 1 2 3 4 5 6 7; do [ "${row[$f]}" = . ] && free+=("$f"); done
    row[${free[0]}]=R; row[${free[1]}]=K; row[${free[2]}]=R
    local files=ABCDEFGH white
    white=$(printf %s "${row[@]}")
    rights="${files:${free[2]}:1}${files:${free[0]}:1}"
    echo "${white,,}/pppppppp/8/8/8/8/PPPPPPPP/$white w $rights${rights,,} - 0 1"
}

# The start position number of game $1 (from 1): one per pair of games against an opponent.
chess960NumberOf() {
    local index=$((($1 - 1) / games)) inGame=$((($1 - 1) % games))
    echo "${chess960Numbers[$((index * ((games + 1) / 2) + inGame / 2))]}"
}

# Sets xboardArguments to xboard's command line for game $1 against engine number $2 with tavrik playing
# $3 (white or black) in directory $4, and writes the polyglot ini files and starters it needs there.
makeXboardCommand() {
    local dir=$4 engine=${engines[$2]} first second
    mkdir -p "$dir/tavrik" "$dir/opponent"
    if [ "$tavrikUci" = true ]; then
        writePolyglotIni "$dir/tavrik/polyglot.ini" "$dir/tavrik/tavrik" "$dir/tavrik" "$dir/tavrik.polyglot.log" \
            "$tavrikOptions"
        writePolyglotStarter "$dir/tavrik"
        first="$dir/tavrik/polyglot.sh"
    else
        first="$dir/tavrik/tavrik"
    fi
    if [[ $engine == uci:* ]]; then
        writePolyglotIni "$dir/opponent/polyglot.ini" "${engine#uci:}" "$dir/opponent" \
            "$dir/opponent.polyglot.log" "${engineOptions[$2]}"
        writePolyglotStarter "$dir/opponent"
        second="$dir/opponent/polyglot.sh"
    else
        second=$engine
    fi
    xboardArguments=(/usr/games/xboard -noGUI
        -fcp "$first" -fd "$dir/tavrik" -fn tavrik
        -firstPlaysBlack "$([ "$3" = black ] && echo true || echo false)"
        -scp "$second" -sd "$dir/opponent" -secondComputerString ""
        -mg 1 "${clock[@]}" -adjudicateDrawMoves "$adjudicate"
        "${pondering[@]}" -autoCallFlag true -popupExitMessage false -soundProgram "" -saveSettingsOnExit false
        -sgf "$dir/game.pgn" -debug -nameOfDebugFile "$dir/xboard.debug")
    # xboard sends every engine its memory size (the hash size plus a cache for endgame tables): tavrik's
    # own, so that its tables stay as they are.
    [ -z "${hashDefault:-}" ] || xboardArguments+=(-defaultHashSize "$hashDefault" -defaultCacheSizeEGTB 0)
    if [ "$variant" = fischerandom ]; then
        chess960Fen "$(chess960NumberOf "$1")" >"$dir/start.fen"
        xboardArguments+=(-variant fischerandom -lpf "$dir/start.fen")
    fi
}

if [ "$show" = true ]; then
    echo "clock: $clockText; watchdog limit ${limit}s"
    for index in "${!engines[@]}"; do
        dir=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-match-show.XXXXXX")
        makeXboardCommand $((index * games + 1)) "$index" white "$dir"
        echo "opponent $((index + 1)): $(printf '%q ' "${xboardArguments[@]}" | sed "s|$dir|GAME|g")"
        for ini in "$dir/tavrik/polyglot.sh" "$dir/tavrik/polyglot.ini" "$dir/opponent/polyglot.sh" \
            "$dir/opponent/polyglot.ini"; do
            [ -f "$ini" ] || continue
            echo "${ini#"$dir"/}:"
            sed "s|$dir|GAME|g; s/^/  /" "$ini"
        done
        rm -rf "$dir"
    done
    exit 0
fi

# Debian's packages; installing is skipped when they are there already.
packages=(xvfb xboard fairymax)
if [ "$tavrikUci" = true ] || [[ " ${engines[*]}" == *" uci:"* ]]; then packages+=(polyglot); fi
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "match: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
for engine in "${engines[@]}"; do
    read -r -a engineWords <<<"${engine#uci:}"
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
# A game's xboard runs under the first process of a process namespace of its own, a shell that waits for
# xboard, then up to 3 s for the engines to end after "quit" (kill -0 -1 finds any other process of the
# namespace; the shell reaps the engines it inherits), and on whose exit the kernel kills whatever is
# left. --kill-child ends it when unshare is killed.
gameRunner=()
if unshare --pid --fork --kill-child "${isolate[@]:1:1}" true 2>/dev/null; then
    # shellcheck disable=SC2016
    gameRunner=(unshare --pid --fork --kill-child "${isolate[@]:1:1}" -- bash -c '"$@"; status=$?
        for _ in $(seq 30); do kill -0 -1 2>/dev/null || break; sleep 0.1; done
        exit "$status"' namespace)
else
    gameRunner=("${isolate[@]}")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-match.XXXXXX")
# Processes whose environment marks them as started for game directory $1 (a prefix of it with $2 = all).
gameProcesses() {
    if [ "${2:-}" = all ]; then
        grep -lzF "TAVRIK_MATCH_GAME=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
    else
        grep -lzxF "TAVRIK_MATCH_GAME=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
    fi
}
# Kills the processes given and prints them as "name (pid)".
killProcesses() {
    local pid names=()
    for pid in "$@"; do
        names+=("$(cat "/proc/$pid/comm" 2>/dev/null || echo '?') ($pid)")
        kill -KILL "$pid" 2>/dev/null || true
    done
    echo "${names[*]}"
}
running=()
declare -A gameOf
cleanUp() {
    local pid left
    for pid in "${running[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${running[@]}"; do wait "$pid" 2>/dev/null || true; done
    left=$(gameProcesses "$work/" all)
    # shellcheck disable=SC2086
    [ -z "$left" ] || echo "match: killed processes of the games still running at the end: $(killProcesses $left)" >&2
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

# Writes tavrik's own settings to $work/defaults in the words xboard sets them with ("memory N", "option
# NAME=VALUE"), from the UCI options of a copy beside which nothing is kept: what xboard sends of these
# leaves tavrik as it was.
readTavrikDefaults() {
    mkdir "$work/asked"
    cp "$build/tavrik" "$work/asked/"
    printf 'uci\nquit\n' | "${isolate[@]}" "$work/asked/tavrik" 2>/dev/null | awk '
        /^option name / {
            line = $0; sub(/^option name /, "", line)
            name = line; sub(/ type .*/, "", name)
            type = line; sub(/.* type /, "", type); sub(/ .*/, "", type)
            value = line; if (!sub(/.* default /, "", value)) value = ""
            sub(/ min .*/, "", value)
            if (type == "check") value = value == "true" ? 1 : 0
            if (value == "<empty>") value = ""
            if (name == "Hash") print "memory " value
            else if (type != "button") print "option " name "=" value
        }' >"$work/defaults"
    rm -rf "$work/asked"
}

readTavrikDefaults
hashDefault=$(sed -n 's/^memory //p' "$work/defaults")
[ -n "$hashDefault" ] || { echo "match: tavrik did not list its options" >&2; exit 2; }

# Plays game $1 against engine number $2 with tavrik playing $3 (white or black) in $work/game-$1, and
# leaves there the PGN, xboard's output and debug file, and "done" with xboard's exit status.
playGame() {
    local dir="$work/game-$1" colour=$3 xvfbPid= group= display status=0 left
    trap '[ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null
          [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null && wait "$xvfbPid" 2>/dev/null' EXIT
    trap 'exit 2' TERM INT HUP
    mkdir -p "$dir/home"
    makeXboardCommand "$1" "$2" "$colour" "$dir"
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
        # setsid makes this process the leader of a process group, which timeout keeps and kills all of:
        # xboard and both engines.
        exec setsid timeout -s KILL "$limit" "${gameRunner[@]}" \
            env HOME="$dir/home" DISPLAY=":$display" TAVRIK_MATCH_GAME="$dir" "${xboardArguments[@]}" \
            </dev/null >"$dir/xboard.out" 2>&1
    ) &
    group=$!
    wait "$group" || status=$?
    kill -KILL -- "-$group" 2>/dev/null || true
    group=
    left=$(gameProcesses "$dir")
    # shellcheck disable=SC2086
    [ -z "$left" ] || echo "processes still running after the game, killed: $(killProcesses $left)" >"$dir/left"
    [ -n "$learn" ] && cp "$dir/tavrik/tavrik.lrn" "$learn"
    echo "$status" >"$dir/done"
}

# Prints what polyglot's log $1 shows it set in the UCI engine, one "name=value" a line, each name once with
# its last value: the options it sent, and those of the ini file's lines $2 that it left at a value the
# engine already had ("Not sending option").
polyglotSettings() {
    [ -f "$1" ] || return 0
    GIVEN=$2 awk '
    function trim(t) { sub(/^[ \t]+/, "", t); sub(/[ \t]+$/, "", t); return t }
    BEGIN {
        n = split(ENVIRON["GIVEN"], lines, "\n")
        for (i = 1; i <= n; i++)
            if ((at = index(lines[i], "=")) > 0) ini[tolower(trim(substr(lines[i], 1, at - 1)))] = trim(substr(lines[i], at + 1))
    }
    /Adapter->Engine: setoption name / {
        line = $0
        sub(/.*Adapter->Engine: setoption name /, "", line)
        at = index(line, " value ")
        if (at) { name = substr(line, 1, at - 1); value = substr(line, at + 7) } else { name = line; value = "" }
        remember(name, value)
    }
    /POLYGLOT Not sending option "/ {
        name = $0
        sub(/.*Not sending option "/, "", name)
        sub(/" since.*/, "", name)
        if (tolower(name) in ini) remember(name, ini[tolower(name)])
    }
    function remember(name, value) {
        if (!(tolower(name) in last)) order[++count] = name
        last[tolower(name)] = value
    }
    END { for (i = 1; i <= count; i++) print order[i] "=" last[tolower(order[i])] }' "$1"
}

# Prints a line of game $1 for each option of the lines $3 (name=value) that the settings $2 (as
# polyglotSettings prints them) do not show set to that value; $4 names the engine. UCI names ignore case.
checkSettings() {
    GIVEN=$3 SET=$2 awk -v game="$1" -v who="$4" '
    function trim(t) { sub(/^[ \t]+/, "", t); sub(/[ \t]+$/, "", t); return t }
    BEGIN {
        n = split(ENVIRON["SET"], lines, "\n")
        for (i = 1; i <= n; i++)
            if ((at = index(lines[i], "=")) > 0) set[tolower(substr(lines[i], 1, at - 1))] = substr(lines[i], at + 1)
        n = split(ENVIRON["GIVEN"], lines, "\n")
        for (i = 1; i <= n; i++) {
            if ((at = index(lines[i], "=")) == 0) continue
            name = trim(substr(lines[i], 1, at - 1))
            value = trim(substr(lines[i], at + 1))
            if (!(tolower(name) in set))
                printf "game %d: %s was not set to %s=%s (it has no such option, or polyglot did not start it)\n", \
                    game, who, name, value
            else if (set[tolower(name)] != value)
                printf "game %d: %s was set to %s=%s, not %s\n", game, who, name, set[tolower(name)], value
        }
    }'
}

# What xboard's debug file $1 shows it set in the xboard engine $2 (first or second): its memory, cores,
# egtpath and option commands, one a line.
xboardSettings() {
    [ -f "$1" ] || return 0
    sed -nE "s/^[0-9]+ >$2 *: (memory|cores|egtpath|option) (.*)\$/\1 \2/p" "$1"
}

# Reads one game's PGN and prints its line and a record of its faults for the summary:
# "record <engine> <outcome> <illegal tavrik> <illegal opponent> <crash t.> <crash o.> <time t.> <time o.>"
# and "name <engine> <opponent's name>".
readGame() {
    local dir="$work/game-$1" rejected crashedOutside status
    status=$(cat "$dir/done")
    # tavrik answers a move it cannot parse with "#error: <move>"; xboard merges the engines' standard error
    # into what it reads, so the debug file holds those lines too.
    rejected=$(grep -cE '<first : (#error: |Illegal move: )([a-h][1-8][a-h][1-8][qrbn]?|O-O|O-O-O)$' "$dir/xboard.debug" 2>/dev/null || true)
    crashedOutside=$(grep -ciE 'first chess program .*(exited|died)|error (writing to|reading from) first' \
        "$dir/xboard.debug" 2>/dev/null || true)
    if [ "$status" -eq 137 ]; then
        echo "game $1: xboard hung and was ended after ${limit}s"
    elif [ "$status" -ne 0 ]; then
        echo "game $1: xboard ended with status $status"
    fi
    grep -v '^ALSA\|^aplay\|^$\|final score' "$dir/xboard.out" | sed "s/^/game $1: xboard: /" || true
    [ ! -f "$dir/left" ] || sed "s/^/game $1: /" "$dir/left"
    # An option that did not reach the opponent as given makes the game one not played as asked.
    if [[ ${engines[$2]} == uci:* ]] && [ -n "${engineOptions[$2]}" ]; then
        local unset
        unset=$(checkSettings "$1" "$(polyglotSettings "$dir/opponent.polyglot.log" "${engineOptions[$2]}")" \
            "${engineOptions[$2]}" "the opponent")
        if [ -n "$unset" ]; then
            echo "$unset"
            echo "unset $2"
        fi
    fi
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
        # polyglot resigns for a UCI engine that sends an illegal move and names its colour ("polyglot:
        # resign (illegal engine move by black: a8b8)"); the game may still be drawn ("... but bare king").
        if (match(reason, /illegal engine move by (white|black)/)) {
            illegal[substr(reason, RSTART + 23, 5) == colour ? "tavrik" : "opponent"]++
        } else if (reason ~ /invalid move|[Ii]llegal move/ && loser != "") illegal[loser]++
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
opponentsText=
for index in "${!engines[@]}"; do opponentsText+="${opponentsText:+, }$(labelOf "$index" "${engines[$index]}")"; done
echo "match: tavrik vs $opponentsText: $games games each, $clockText, $parallel at a time"
if [ "$variant" = fischerandom ]; then
    echo "match: Chess960, start positions of seed $seed: ${chess960Numbers[*]}"
fi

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
        grep -v '^record \|^name \|^unset ' "$work/game-$shown/lines" || true
        grep '^record \|^name \|^unset ' "$work/game-$shown/lines" >>"$work/records" || true
        # What the first game set in tavrik, for the summary: under xboard what xboard sent it, under
        # polyglot what polyglot sent on.
        if [ "$shown" -eq 1 ]; then
            if [ "$tavrikUci" = true ]; then
                polyglotSettings "$work/game-1/tavrik.polyglot.log" ""
            else
                { xboardSettings "$work/game-1/xboard.debug" first | sort -u | grep -vxF -f "$work/defaults" || true; }
            fi >"$work/tavrik-settings"
        fi
        if [ -f "$work/game-$shown/game.pgn" ]; then
            sed "s/^\[Round \".*\"\]/[Round \"$shown\"]/" "$work/game-$shown/game.pgn" >>"$pgn"
        fi
        {
            echo "==== game $shown"
            cat "$work/game-$shown/xboard.debug" 2>/dev/null || true
            for log in "$work/game-$shown"/*.polyglot.log; do
                [ -f "$log" ] || continue
                echo "==== game $shown: polyglot's log of $(basename "$log" .polyglot.log)"
                cat "$log"
            done
        } >>"${pgn%.pgn}.debug"
        rm -rf "$work/game-$shown/tavrik" "$work/game-$shown/opponent" "$work/game-$shown/home"
        shown=$((shown + 1))
    done
done

# The rows' names: the opponent's name from its PGN (else its command) and its UCI options.
labels=()
width=22
for index in "${!engines[@]}"; do
    name=$(awk -v e="$index" '$1 == "name" && $2 == e { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' \
        "$work/records")
    [ -n "$name" ] || { name=${engines[$index]#uci:}; name=$(basename "${name%% *}"); }
    labels+=("$(labelOf "$index" "$name")")
    [ ${#labels[-1]} -le "$width" ] || width=${#labels[-1]}
done
echo
printf "%-${width}s %5s %4s %4s %4s %6s  %-7s %-7s %-7s %-8s  %s\n" opponent games '+' '=' '-' score illegal \
    crashes 'on time' rejected 'Elo (95 %), LOS'
status=0
unfinishedText=
for index in "${!engines[@]}"; do
    name=${labels[$index]}
    read -r played wins draws losses unfinished it io ct co tt to rejected < <(awk -v e="$index" '
        $1 == "record" && $2 == e {
            n++; c[$3]++; it += $4; io += $5; ct += $6; co += $7; tt += $8; to += $9; rj += $10
        }
        END { print n - c["unfinished"], c["win"] + 0, c["draw"] + 0, c["loss"] + 0, c["unfinished"] + 0,
              it + 0, io + 0, ct + 0, co + 0, tt + 0, to + 0, rj + 0 }' "$work/records")
    score=$(awk -v w="$wins" -v d="$draws" 'BEGIN { printf "%.1f", w + d / 2 }')
    printf "%-${width}s %5d %4d %4d %4d %6s  %-7s %-7s %-7s %-8s  %s\n" "$name" "$played" "$wins" "$draws" \
        "$losses" "$score" "$it/$io" "$ct/$co" "$tt/$to" "$rejected" "$("$root/tools/elo.sh" "$wins" "$draws" "$losses")"
    unset=$(awk -v e="$index" '$1 == "unset" && $2 == e { n++ } END { print n + 0 }' "$work/records")
    if [ "$unfinished" -gt 0 ] || [ "$unset" -gt 0 ]; then
        [ "$unfinished" -eq 0 ] || unfinishedText+="$unfinished of the games against $name did not finish. "
        [ "$unset" -eq 0 ] || unfinishedText+="$unset of the games against $name had options not set as given. "
        status=2
    elif [ "$it" -gt 0 ] || [ "$ct" -gt 0 ] || [ "$tt" -gt 0 ] || [ "$rejected" -gt 0 ]; then
        [ "$status" -eq 2 ] || status=1
    fi
done
echo "(games finished; faults: tavrik/opponent; Elo and LOS are tavrik's)"
if [ -s "$work/tavrik-settings" ]; then
    echo "tavrik was set to: $(paste -sd, "$work/tavrik-settings" | sed 's/,/, /g')"
else
    echo "tavrik played with its default settings"
fi
[ -z "$unfinishedText" ] || echo "$unfinishedText"
exit "$status"
}

#!/usr/bin/env bash
# Plays two short games with the match tool against Stockfish through polyglot and checks that a UCI
# opponent gets its options as given and nothing else: Hash stays at the value given although xboard sends
# polyglot its memory command, an option the engine does not have is reported and makes the exit status 2, and
# the summary says what tavrik was set to. Exits 77 (skipped) without xboard, polyglot, Stockfish or Xvfb.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
for program in /usr/games/xboard /usr/games/polyglot /usr/games/stockfish /usr/bin/Xvfb; do
    [ -x "$program" ] || { echo "skipped: $program is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-match-game.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

output=$("$here/match.sh" -b "$build" -n 1 -tc 0:04 -j 2 -o "$work/match.pgn" \
    -e uci:/usr/games/stockfish -opt Hash=16 -opt "Skill Level=0" \
    -e uci:/usr/games/stockfish -opt "Threads=1" -opt "NoSuchOption=3" 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "exit status $status, expected 2 (an option not set)"
for line in "game 2: the opponent was not set to NoSuchOption=3 (it has no such option, or polyglot did not start it)" \
    "Stockfish 15.1 (Hash=16, Skill Level=0) " "1 of the games against Stockfish 15.1 (Threads=1, NoSuchOption=3) had options not set as given." \
    "tavrik played with its default settings"; do
    [[ $output == *"$line"* ]] || fail "no line \"$line\""
done
[[ $output != *"game 1: the opponent"* ]] || fail "game 1 had its options set as given"
debug="$work/match.debug"
grep -qE '>second: memory [0-9]+' "$debug" || fail "xboard sent no memory command: the check proves nothing"
grep -qE 'Adapter->Engine: setoption name Hash value (24|28)$' "$debug" && fail "polyglot set Hash to xboard's memory"
grep -q 'POLYGLOT setting the number of cores' "$debug" && fail "xboard's cores reached polyglot"
[ "$(grep -c '^\[Result "' "$work/match.pgn")" -eq 2 ] || fail "the PGN does not hold two finished games"

[ "$failures" -eq 0 ] && echo "match tool game checks passed" || echo "$output"
[ "$failures" -eq 0 ]

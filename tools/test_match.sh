#!/usr/bin/env bash
# Checks the match tool's arithmetic (tools/elo.sh) against scores worked out by hand, and that the match
# tool turns down bad options before it installs, builds or plays anything.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
failures=0

check() {
    local expected=$1 got
    shift
    got=$("$here/elo.sh" "$@" 2>&1)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: elo.sh $*: expected '$expected', got '$got'"
        failures=$((failures + 1))
    fi
}

# +6 =3 -3: N = 12, s = (6 + 1.5) / 12 = 0.625.
#   Elo = -400 log10(1 / 0.625 - 1) = -400 log10(0.6) = -400 (-0.221849) = +88.74
#   variance = (6 (1 - 0.625)^2 + 3 (0.5 - 0.625)^2 + 3 (0 - 0.625)^2) / 12
#            = (6 (0.140625) + 3 (0.015625) + 3 (0.390625)) / 12 = 2.0625 / 12 = 0.171875
#   standard error = sqrt(0.171875 / 12) = 0.119678; 1.96 of them = 0.234565
#   bounds 0.390435 and 0.859565: Elo -400 log10(1.561248) = -77.39 and -400 log10(0.163379) = +314.72
#   margin = (314.72 + 77.39) / 2 = 196.06
#   LOS = 0.5 (1 + erf(3 / sqrt(18))) = 0.5 (1 + erf(0.707107)) = 0.5 (1 + 0.682689) = 84.13 %
check "+88.7 ± 196.1, LOS 84.1 %" 6 3 3
# The mirror image: the same margin, the Elo and the LOS turned round (100 - 84.13 = 15.87).
check "-88.7 ± 196.1, LOS 15.9 %" 3 3 6
# +4 =4 -4: s = 0.5, Elo 0. variance = (4 (0.25) + 0 + 4 (0.25)) / 12 = 1 / 6; standard error
#   sqrt(1 / 72) = 0.117851; 1.96 of them = 0.230985; upper bound 0.730985:
#   -400 log10(1 / 0.730985 - 1) = -400 log10(0.368019) = +173.65, the lower one -173.65: margin 173.65.
#   No side won more: LOS = 0.5 (1 + erf(0)) = 50 %.
check "+0.0 ± 173.7, LOS 50.0 %" 4 4 4
# +100 =50 -50 has the score of +6 =3 -3 over 200 games: the same Elo, the variance 0.171875 again, the
#   standard error sqrt(0.171875 / 200) = 0.029315, 1.96 of them 0.057457: bounds 0.567543 and 0.682457,
#   -400 log10(0.761980) = +47.223 and -400 log10(0.465295) = +132.909: margin (132.909 - 47.223) / 2 = 42.84.
#   LOS = 0.5 (1 + erf(50 / sqrt(300))) = 0.5 (1 + erf(2.886751)) = 0.5 (1 + 0.999955) = 99.998 %, shown as above 99.9 %.
check "+88.7 ± 42.8, LOS > 99.9 %" 100 50 50
# +10 =1 -1: s = 10.5 / 12 = 0.875, Elo = -400 log10(1 / 7) = +338.04.
#   variance = (10 (0.015625) + 1 (0.140625) + 1 (0.765625)) / 12 = 1.0625 / 12 = 0.088542; standard error
#   sqrt(0.088542 / 12) = 0.085898; 1.96 of them 0.168357: bounds 0.706643 and 1.043357. The upper one is
#   beyond 100 %, an infinite Elo, so the interval is given: -400 log10(1 / 0.706643 - 1) = -400 log10(0.415142)
#   = +152.70 to +inf. LOS = 0.5 (1 + erf(9 / sqrt(22))) = 0.5 (1 + erf(1.918806)) = 0.5 (1 + 0.993344) = 99.67 %.
check "+338.0 (95 %: +152.7 to +inf), LOS 99.7 %" 10 1 1
# Every game won or lost: an infinite Elo, said as such. LOS = 0.5 (1 ± erf(12 / sqrt(24))) = 0.5 (1 ± 0.999468).
check "+inf (every game won), LOS > 99.9 %" 12 0 0
check "-inf (every game lost), LOS < 0.1 %" 0 0 12
# Only draws: s = 0.5 with no spread at all, and no decisive game for the LOS.
check "+0.0 ± 0.0, LOS 50.0 %" 0 5 0
# +1 -1: s = 0.5, variance 0.25, standard error sqrt(0.25 / 2) = 0.353553; 1.96 of them 0.692965: both
#   bounds fall outside 0 to 100 %.
check "+0.0 (95 %: -inf to +inf), LOS 50.0 %" 1 0 1
check "no games" 0 0 0

for arguments in "1 2" "1 -2 3" "a 0 0"; do
    # shellcheck disable=SC2086
    if "$here/elo.sh" $arguments >/dev/null 2>&1; then
        echo "FAIL: elo.sh $arguments was accepted"
        failures=$((failures + 1))
    fi
done

# Bad options end the match tool with status 2 before anything is installed or started.
for arguments in "-n 0" "-n x" "-j 0" "-inc 1.5.2" "-inc x" "-tc 1:75" "-mps" "-l learned.lrn -j 2" "-q 1" \
    "-skill 3" "-e fairymax -skill 3" "-e uci:stockfish -skill x" "-e uci:stockfish -opt Hash" "-e uci:stockfish -opt Hash=" "-e uci:" \
    "-ponder -uci -n 0"; do
    # shellcheck disable=SC2086
    "$here/match.sh" $arguments >/dev/null 2>&1
    status=$?
    if [ "$status" -ne 2 ]; then
        echo "FAIL: match.sh $arguments: exit status $status, expected 2"
        failures=$((failures + 1))
    fi
done

# What -show prints for the options: the watchdog's limit (2 (seconds of the control + 200 increments)
# + 120, rounded up; or 2 ceil(200 / mps) controls + 120), xboard's arguments (GAME for the game's
# directory) and the polyglot ini files. Each case: the options, then lines the output must contain
# (or, after !, must not).
showCase() {
    local arguments=$1 output fragment
    shift
    # shellcheck disable=SC2086
    output=$("$here/match.sh" -show $arguments 2>&1) || { echo "FAIL: match.sh -show $arguments failed: $output"; failures=$((failures + 1)); return; }
    for fragment in "$@"; do
        if [[ $fragment == !* ]]; then
            [[ $output != *"${fragment#!}"* ]] && continue
        else
            [[ $output == *"$fragment"* ]] && continue
        fi
        echo "FAIL: match.sh -show $arguments: expected ${fragment:0:1}${fragment:1} in:"
        echo "$output"
        failures=$((failures + 1))
    done
}
showCase "-tc 0:10 -inc 0.1" "limit 180s" "-tc 0:10 -inc 0.1 " "0:10 min + 0.1 s a move" "-xponder" "!-mps"
showCase "-tc 0.5 -inc .25" "limit 280s" "-tc 0:30 -inc .25 "
showCase "-tc 0:01 -inc 0.001" "limit 123s"
showCase "-tc 2 -inc 1" "limit 760s" "-tc 2:00 -inc 1 "
showCase "-tc 3 -mps 0" "limit 480s" "-tc 3:00 -inc 0 " "3 min sudden death"
showCase "-tc 0:15 -mps 40" "limit 270s" "-tc 0:15 -mps 40 " "!-inc"
showCase "-ponder" " -ponder " "!-xponder"
# A UCI engine is started through a script that keeps xboard's memory, cores and egtpath from polyglot.
starter="sed -u -e '/^memory /d' -e '/^cores /d' -e '/^egtpath /d' | exec"
showCase "-uci" "-fcp GAME/tavrik/polyglot.sh -fd GAME/tavrik " "tavrik/polyglot.sh:" \
    "$starter /usr/games/polyglot GAME/tavrik/polyglot.ini" \
    "EngineCommand = GAME/tavrik/tavrik" "LogFile = GAME/tavrik.polyglot.log"
showCase "-e sjeng -e uci:/usr/games/stockfish -skill 3 -opt Threads=1 -opt Book=a;b#c -e uci:toga2" \
    "opponent 1: /usr/games/xboard -noGUI -fcp GAME/tavrik/tavrik " "-scp sjeng " \
    "-scp GAME/opponent/polyglot.sh " "$starter /usr/games/polyglot GAME/opponent/polyglot.ini" \
    "EngineCommand = /usr/games/stockfish" \
    "  Skill Level = 3" "  Threads = 1" "  Book = a\\;b\\#c" "EngineCommand = toga2"

[ "$failures" -eq 0 ] && echo "match tool checks passed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# tools/speed.sh [options] OLD_COMMIT: builds OLD_COMMIT and the current tree (uncommitted edits included)
# side by side in Release, runs their bench and perft alternately and prints the median speed ratios.
# Node and leaf totals of the two builds must agree, or the script says so and fails.
#
#   -n RUNS     runs of each binary per measurement (default 5)
#   -d DEPTH    bench depth (default 7)
#   -p DEPTH    perft depth of the start position (default 6)
#   -j JOBS     build jobs (default 4)
#   --no-perft  bench only
#   --i386      also the 32-bit x86 build (run natively)
#   --armhf     also the 32-bit ARM build (run under qemu-arm; slow, consider -d 5 -p 5)
#   --no-x86-64 leave out the x86-64 build (with --i386 or --armhf)
#   --keep      keep the temporary directory with both builds
#
# Ratios are new/old of nodes (leaves) per second; for perft they come from the wall time of the whole
# process. The perft is measured twice: with the subtree table, and plain (--plain: every node walked, for
# the speed of the generators and make/unmake); a build whose tool has no --plain is timed without it. When /usr/games/stockfish exists, its perft of the same depth is timed too, and the row
# "stockfish, new" gives its rate in the old column and the new x86-64 build's against it. The machine
# may be shared: old and new run alternately, and only the medians are printed.
set -euo pipefail

usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
    exit 2
}

runs=5
bench_depth=7
perft_depth=6
jobs=4
do_perft=1
do_i386=0
do_armhf=0
do_x86_64=1
keep=0
old_commit=""
while [ $# -gt 0 ]; do
    case "$1" in
        -n) runs=${2:?}; shift 2 ;;
        -d) bench_depth=${2:?}; shift 2 ;;
        -p) perft_depth=${2:?}; shift 2 ;;
        -j) jobs=${2:?}; shift 2 ;;
        --no-perft) do_perft=0; shift ;;
        --i386) do_i386=1; shift ;;
        --armhf) do_armhf=1; shift ;;
        --no-x86-64) do_x86_64=0; shift ;;
        --keep) keep=1; shift ;;
        -h|--help) usage ;;
        -*) echo "unknown option $1" >&2; usage ;;
        *) [ -z "$old_commit" ] || usage; old_commit=$1; shift ;;
    esac
done
[ -n "$old_commit" ] || usage
for n in "$runs" "$bench_depth" "$perft_depth" "$jobs"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "not a positive number: $n" >&2; exit 2; }
done

src=$(cd "$(dirname "$0")/.." && pwd)
old_rev=$(git -C "$src" rev-parse --verify --quiet "$old_commit^{commit}") ||
    { echo "no such commit: $old_commit" >&2; exit 2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-speed.XXXXXX")
cleanup() {
    git -C "$src" worktree remove --force "$tmp/old-src" >/dev/null 2>&1 || true
    if [ "$keep" = 1 ]; then echo "builds kept in $tmp" >&2; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
git -C "$src" worktree add --detach --quiet "$tmp/old-src" "$old_rev"

START_FEN="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"

# build NAME SOURCE [cmake args...]: a Release build of the bench and perft tools in $tmp/NAME.
build() {
    local name=$1 source=$2
    shift 2
    echo "building $name" >&2
    if ! { cmake -S "$source" -B "$tmp/$name" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_TESTS=OFF "$@" &&
           cmake --build "$tmp/$name" -j "$jobs" --target tavrik-bench tavrik-perft; } \
           >"$tmp/$name.log" 2>&1; then
        tail -20 "$tmp/$name.log" >&2
        echo "build $name failed (log: $tmp/$name.log)" >&2
        exit 1
    fi
}

now() { date +%s.%N; }

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

failures=0
header_printed=0
row() { printf '%-22s %14.0f %14.0f %8.3fx  %s\n' "$@"; }

# bench LABEL EMULATOR OLD_BIN NEW_BIN: alternating runs; prints the row of the median rates.
bench() {
    local label=$1 emulator=$2 old_bin=$3 new_bin=$4 i out old_nodes="" new_nodes="" nodes rate
    : >"$tmp/old.rates"; : >"$tmp/new.rates"; : >"$tmp/ratios"
    for ((i = 0; i < runs; i++)); do
        local old_rate new_rate
        for which in old new; do
            local bin=$old_bin
            [ "$which" = new ] && bin=$new_bin
            out=$($emulator "$bin" "$bench_depth" | tail -1)
            read -r nodes _ rate _ <<<"$out"
            if [ "$which" = old ]; then
                [ -z "$old_nodes" ] || [ "$old_nodes" = "$nodes" ] || old_nodes="varies"
                old_nodes=${old_nodes:-$nodes}; old_rate=$rate
            else
                [ -z "$new_nodes" ] || [ "$new_nodes" = "$nodes" ] || new_nodes="varies"
                new_nodes=${new_nodes:-$nodes}; new_rate=$rate
            fi
        done
        echo "$old_rate" >>"$tmp/old.rates"
        echo "$new_rate" >>"$tmp/new.rates"
        awk -v a="$old_rate" -v b="$new_rate" 'BEGIN { print b / a }' >>"$tmp/ratios"
    done
    local check="nodes $old_nodes = $new_nodes"
    if [ "$old_nodes" != "$new_nodes" ] || [ "$old_nodes" = varies ]; then
        check="NODES DIFFER: old $old_nodes new $new_nodes"
        failures=$((failures + 1))
    fi
    row "$label" "$(median <"$tmp/old.rates")" "$(median <"$tmp/new.rates")" "$(median <"$tmp/ratios")" "$check"
}

# timed_leaves COMMAND...: runs the command and prints "leaves seconds"; the leaves are the first line
# of its output that is a plain number or that reads "Nodes searched: N".
timed_leaves() {
    local start end leaves
    start=$(now)
    leaves=$("$@" 2>/dev/null | awk '!done && /^[0-9]+$/ { print; done = 1 }
                                      !done && /^Nodes searched:/ { print $3; done = 1 }') || true
    end=$(now)
    echo "${leaves:-0} $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}

stockfish_perft() { printf 'position startpos\ngo perft %s\nquit\n' "$perft_depth" | /usr/games/stockfish; }

# plain_flag EMULATOR BIN: prints --plain when the perft tool takes it (older tools count plainly anyway).
plain_flag() {
    if $1 "$2" "$START_FEN" 1 --plain >/dev/null 2>&1; then echo --plain; fi
}

# perft LABEL EMULATOR OLD_BIN NEW_BIN [--plain]: alternating start-position perft runs, and stockfish's
# if present.
perft() {
    local label=$1 emulator=$2 old_bin=$3 new_bin=$4 mode=${5:-} i leaves seconds old_leaves="" new_leaves=""
    local old_flag="" new_flag=""
    if [ "$mode" = --plain ]; then
        old_flag=$(plain_flag "$emulator" "$old_bin")
        new_flag=$(plain_flag "$emulator" "$new_bin")
    fi
    local with_stockfish=0 sf_leaves=""
    [ "$label" != "${label#x86-64}" ] && [ -x /usr/games/stockfish ] && with_stockfish=1
    : >"$tmp/old.rates"; : >"$tmp/new.rates"; : >"$tmp/ratios"; : >"$tmp/sf.rates"; : >"$tmp/sf.ratios"
    for ((i = 0; i < runs; i++)); do
        local old_rate new_rate sf_rate
        read -r leaves seconds <<<"$(timed_leaves $emulator "$old_bin" "$START_FEN" "$perft_depth" $old_flag)"
        [ -z "$old_leaves" ] || [ "$old_leaves" = "$leaves" ] || old_leaves=varies
        old_leaves=${old_leaves:-$leaves}
        old_rate=$(awk -v n="$leaves" -v s="$seconds" 'BEGIN { print n / s }')
        read -r leaves seconds <<<"$(timed_leaves $emulator "$new_bin" "$START_FEN" "$perft_depth" $new_flag)"
        [ -z "$new_leaves" ] || [ "$new_leaves" = "$leaves" ] || new_leaves=varies
        new_leaves=${new_leaves:-$leaves}
        new_rate=$(awk -v n="$leaves" -v s="$seconds" 'BEGIN { print n / s }')
        echo "$old_rate" >>"$tmp/old.rates"
        echo "$new_rate" >>"$tmp/new.rates"
        awk -v a="$old_rate" -v b="$new_rate" 'BEGIN { print b / a }' >>"$tmp/ratios"
        if [ "$with_stockfish" = 1 ]; then
            read -r leaves seconds <<<"$(timed_leaves stockfish_perft)"
            [ -z "$sf_leaves" ] || [ "$sf_leaves" = "$leaves" ] || sf_leaves=varies
            sf_leaves=${sf_leaves:-$leaves}
            sf_rate=$(awk -v n="$leaves" -v s="$seconds" 'BEGIN { print n / s }')
            echo "$sf_rate" >>"$tmp/sf.rates"
            awk -v a="$sf_rate" -v b="$new_rate" 'BEGIN { print b / a }' >>"$tmp/sf.ratios"
        fi
    done
    local check="leaves $old_leaves = $new_leaves"
    if [ "$old_leaves" != "$new_leaves" ] || [ "$old_leaves" = varies ] || [ "$old_leaves" = 0 ]; then
        check="LEAVES DIFFER: old $old_leaves new $new_leaves"
        failures=$((failures + 1))
    fi
    row "$label" "$(median <"$tmp/old.rates")" "$(median <"$tmp/new.rates")" "$(median <"$tmp/ratios")" "$check"
    if [ "$with_stockfish" = 1 ]; then
        local sf_check="leaves $sf_leaves"
        [ "$sf_leaves" = "$new_leaves" ] || sf_check="STOCKFISH COUNTS $sf_leaves, new $new_leaves"
        printf '%-22s %14.0f %14.0f %8.3fx  %s\n' "  stockfish, new" "$(median <"$tmp/sf.rates")" \
            "$(median <"$tmp/new.rates")" "$(median <"$tmp/sf.ratios")" "$sf_check"
    fi
}

# measure NAME EMULATOR [cmake args...]: builds both trees for one target and measures them.
measure() {
    local name=$1 emulator=$2
    shift 2
    build "old-$name" "$tmp/old-src" "$@"
    build "new-$name" "$src" "$@"
    if [ "$header_printed" = 0 ]; then
        printf '%-22s %14s %14s %9s  %s\n' measurement old new new/old totals
        header_printed=1
    fi
    bench "$name bench $bench_depth nps" "$emulator" "$tmp/old-$name/tavrik-bench" "$tmp/new-$name/tavrik-bench"
    if [ "$do_perft" = 1 ]; then
        perft "$name perft $perft_depth lps" "$emulator" "$tmp/old-$name/tavrik-perft" \
            "$tmp/new-$name/tavrik-perft"
        perft "$name plain $perft_depth lps" "$emulator" "$tmp/old-$name/tavrik-perft" \
            "$tmp/new-$name/tavrik-perft" --plain
    fi
}

echo "old: $(git -C "$src" log -1 --format='%h %s' "$old_rev")" >&2
echo "new: $src ($(git -C "$src" log -1 --format=%h)$(git -C "$src" diff --quiet HEAD || echo ', edited'))" >&2
[ "$do_x86_64" = 0 ] || measure x86-64 ""
if [ "$do_i386" = 1 ]; then
    measure i386 "" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/i386.cmake"
fi
if [ "$do_armhf" = 1 ]; then
    measure armhf "qemu-arm -L /usr/arm-linux-gnueabihf" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/armhf.cmake"
fi
[ "$failures" = 0 ] || { echo "$failures measurement(s) with differing totals" >&2; exit 1; }

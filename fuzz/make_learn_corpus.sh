#!/usr/bin/env bash
# Writes learn-file seeds into fuzz/corpus/learn: real files saved by the engine (x86-64 layout), each
# from a tiny book and a short session, so that the fuzzer starts from records it can mutate field by
# field. Usage: fuzz/make_learn_corpus.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -x "$build/tavrik" ] || { echo "no engine at $build/tavrik" >&2; exit 1; }
out=$root/fuzz/corpus/learn
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, book text, session
seed() {
    local dir=$work/$1
    mkdir "$dir"
    cp "$build/tavrik" "$dir/tavrik"
    printf '%b' "$2" >"$dir/tavrik.boo"
    # A network namespace of its own keeps another running engine from stopping the save.
    local isolate=()
    if unshare --net true 2>/dev/null; then isolate=(unshare --net --); fi
    printf '%b' "$3" | "${isolate[@]}" "$dir/tavrik" >/dev/null 2>&1
    cp "$dir/tavrik.lrn" "$out/$1"
}

seed two-lines '# two openings\ne2e4 e7e5 g1f3\nd2d4 d7d5\n' 'quit\n'
seed castling 'e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 o-o\n' 'quit\n'
seed played 'e2e4 e7e5\n' 'st 1\nnew\nd2d4\nquit\n'
ls -l "$out"

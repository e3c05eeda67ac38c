#!/usr/bin/env python3
"""Generated UCI sessions sent to the engine all at once, without waiting for any answer.

Each session opens with "uci", then sets positions (some refused), starts searches of every kind and
sends, without waiting for "bestmove", what GUIs and testers send: "isready", "stop", "ponderhit",
options, long lines and long runs of lines. Every search that would not end by itself gets its "stop"
somewhere later in the input. The session ends with "isready"; the input stays open.

A session passes when every "go" is answered by one "bestmove" and every "isready" by one "readyok"
within the time the searches may take (plus a margin), and "quit" then ends the engine. Anything else is
a hang. The tool prints the number of sessions and of hangs, and the first few hung sessions' input.

    tools/uci_sessions.py ENGINE [--sessions N] [--seed S] [--jobs J] [--show K]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

FENS = [
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "6k1/p4ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
]
OPENING = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7".split()
CYCLE = ["g1f3", "g8f6", "f3g1", "f6g8"]
MARGIN_SECONDS = 10.0
# A copy still open for writing in one thread is inherited by another thread's new process, and the copy
# then cannot be started ("text file busy"): copies and starts take turns.
START_LOCK = threading.Lock()


def position_line(rng):
    kind = rng.random()
    if kind < 0.08:
        return "position fen garbage", True
    if kind < 0.35:
        return "position fen " + rng.choice(FENS), False
    if kind < 0.45:
        # a long line: a game of a few hundred plies
        plies = rng.choice([300, 400, 600])
        return "position startpos moves " + " ".join(CYCLE[i % 4] for i in range(plies)), False
    moves = OPENING[: rng.randrange(len(OPENING) + 1)]
    return "position startpos" + (" moves " + " ".join(moves) if moves else ""), False


def go_line(rng):
    """A "go" line, whether it needs a "stop" (or "ponderhit"), and the seconds it may take."""
    kind = rng.randrange(9)
    if kind == 0:
        return "go depth %d" % rng.randint(1, 5), None, 2.0
    if kind == 1:
        ms = rng.choice([10, 50, 200, 1000])
        return "go movetime %d" % ms, None, ms / 1000.0 + 1.0
    if kind == 2:
        return "go nodes %d" % rng.choice([1000, 20000, 100000]), None, 2.0
    if kind == 3:
        ms = rng.choice([500, 2000, 5000])
        return "go wtime %d btime %d winc 10 binc 10" % (ms, ms), None, ms / 1000.0 + 1.0
    if kind == 4:
        return "go infinite", "stop", 1.0
    if kind == 5:
        return "go", "stop", 1.0
    if kind == 6:
        return "go depth 2 depth 99999999", "stop", 1.0
    if kind == 7:
        return "go ponder wtime 1000 btime 1000", rng.choice(["stop", "ponderhit"]), 2.0
    return "go depth %d movetime 100" % rng.randint(3, 8), None, 1.1


def filler(rng):
    """Lines a front end or a tester may send during a search."""
    kind = rng.randrange(7)
    if kind == 0:
        return ["isready"]
    if kind == 1:
        return ["setoption name Hash value %d" % rng.choice([1, 16, 32])]
    if kind == 2:
        return ["x" * rng.choice([1100, 5000])]
    if kind == 3:
        return ["isready"] * rng.choice([10, 300])
    if kind == 4:
        return ["debug off"]
    if kind == 5:
        return ["ucinewgame"]
    return []


def make_session(rng):
    lines = ["uci"]
    seconds = 0.0
    for _ in range(rng.randint(1, 5)):
        lines.append(position_line(rng)[0])
        go, ender, budget = go_line(rng)
        lines.append(go)
        seconds += budget
        if rng.random() < 0.5:
            lines += filler(rng)
        if ender is not None:
            if rng.random() < 0.3:
                lines += filler(rng)
            lines.append(ender)
            if ender == "ponderhit":
                seconds += 1.0
        elif rng.random() < 0.2:
            lines.append("stop")  # a stop for a search that ends by itself: harmless
    lines.append("isready")
    return lines, seconds


def count_answers(text):
    lines = text.split("\n")[:-1]  # the last piece may be a line still being written
    return sum(1 for line in lines if line.startswith("bestmove ")), lines.count("readyok")


def run_session(engine, lines, seconds):
    """True when the session passes."""
    expected_moves = sum(1 for line in lines if line == "go" or line.startswith("go "))
    expected_ready = sum(1 for line in lines if line == "isready")
    work = tempfile.mkdtemp(prefix="tavrik-sessions-")
    try:
        binary = os.path.join(work, "tavrik")
        out_path = os.path.join(work, "out")
        with open(out_path, "wb") as out:
            with START_LOCK:
                shutil.copy(engine, binary)
                proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=out, stderr=subprocess.DEVNULL)
            data = ("\n".join(lines) + "\n").encode()
            writer = threading.Thread(target=lambda: (proc.stdin.write(data), proc.stdin.flush()))
            writer.daemon = True
            writer.start()
            deadline = time.monotonic() + seconds + MARGIN_SECONDS
            passed = False
            while time.monotonic() < deadline:
                with open(out_path, "rb") as done:
                    moves, ready = count_answers(done.read().decode(errors="replace"))
                if moves >= expected_moves and ready >= expected_ready:
                    passed = moves == expected_moves and ready == expected_ready
                    break
                if proc.poll() is not None:
                    break
                time.sleep(0.05)
            if passed:
                try:
                    writer.join(5)
                    proc.stdin.write(b"quit\n")
                    proc.stdin.close()
                    proc.wait(5)
                except (subprocess.TimeoutExpired, BrokenPipeError, OSError):
                    passed = False
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return passed
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--sessions", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--show", type=int, default=3)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    sessions = [make_session(rng) for _ in range(args.sessions)]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda s: run_session(args.engine, s[0], s[1]), sessions))
    hung = [i for i, ok in enumerate(results) if not ok]
    print("sessions %d hangs %d" % (len(sessions), len(hung)))
    for i in hung[: args.show]:
        shown = [line if len(line) < 120 else line[:60] + "...(%d characters)" % len(line) for line in sessions[i][0]]
        print("--- session %d:\n%s" % (i, "\n".join(shown)))
    return 1 if hung else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the Chess960 perft reference table that tests/movegen/chess960_perft_test.cpp reads.

The counts come from Stockfish (Debian's stockfish package): "go perft N" with UCI_Chess960 true, for each
of the 960 start positions by its standard (Scharnagl) number at depths 1 to 4, and for a few middlegame
positions in which both sides may still castle on both wings. Usage:

    tools/chess960_perft_table.py [stockfish binary] > tests/data/chess960_perft.txt

Each line: a FEN (Shredder castling letters), a tab, and the counts at depths 1, 2, ... separated by blanks.
"""

import subprocess
import sys

# Knight placements over the five squares left after the bishops and the queen, by n // 96 (0 to 9).
KNIGHT_PLACES = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]

# Middlegames with castling rights on both wings, rooks and kings mostly off their standard squares. Some
# trees reach promotions, which count with every piece, as in published tables.
MIDDLEGAMES = [
    ("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5),
    ("2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 5),
    ("b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 5),
    ("1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", 5),
    ("rk2r3/pppbnppp/3p2n1/P2q4/2BP3P/3N1P2/1PP5/RK1QR1N1 w EAea - 0 12", 5),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w HAha - 0 1", 4),
    ("1r2k1r1/pbppnp1p/1b3P2/8/Q7/B1PB1q2/P4PPP/3RK1R1 w GDgb - 0 1", 4),
    ("rbbknnqr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RBBKNNQR w HAha - 0 3", 5),
    # X-FEN letters: KQkq name the outermost rooks.
    ("r1k1r2q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K1R2Q w KQkq - 0 1", 5),
    ("r1k2r1q/p1ppp1pp/8/8/8/8/P1PPP1PP/R1K2R1Q w KQkq - 0 1", 5),
    ("1rk1r3/pp1ppppp/8/8/8/8/PP1PPPPP/1RK1R3 b EBeb - 0 1", 5),
]

def start_position(n):
    """The back row of start position n, white's pieces, file a first."""
    row = [None] * 8
    n, light = divmod(n, 4)
    row[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    row[2 * dark] = "B"
    n, queen = divmod(n, 6)
    empty = [f for f in range(8) if row[f] is None]
    row[empty[queen]] = "Q"
    empty = [f for f in range(8) if row[f] is None]
    for place in KNIGHT_PLACES[n]:
        row[empty[place]] = "N"
    for f, piece in zip([f for f in range(8) if row[f] is None], "RKR"):
        row[f] = piece
    return "".join(row)


def start_fen(n):
    row = start_position(n)
    rooks = [f for f in range(8) if row[f] == "R"]
    rights = "".join("ABCDEFGH"[f] for f in reversed(rooks))
    return f"{row.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{row} w {rights}{rights.lower()} - 0 1"


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "stockfish"
    jobs = [(start_fen(n), 4) for n in range(960)] + MIDDLEGAMES
    commands = ["uci", "setoption name UCI_Chess960 value true", "isready"]
    for fen, depth in jobs:
        for d in range(1, depth + 1):
            commands += [f"position fen {fen}", f"go perft {d}"]
    commands.append("quit")
    output = subprocess.run([binary], input="\n".join(commands) + "\n", capture_output=True, text=True,
                            check=True).stdout
    counts = [int(line.split(":")[1]) for line in output.splitlines() if line.startswith("Nodes searched")]
    print(f"# Chess960 perft counts from Stockfish (go perft N, UCI_Chess960 true); tools/chess960_perft_table.py")
    i = 0
    for fen, depth in jobs:
        print(fen + "\t" + " ".join(str(c) for c in counts[i:i + depth]))
        i += depth
    assert i == len(counts), "Stockfish gave fewer counts than asked for"


if __name__ == "__main__":
    main()

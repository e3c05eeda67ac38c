#!/usr/bin/env python3
"""Builds data/tavrik.boo, the engine's opening book, from the named opening lines in openings.tsv.

The engine picks uniformly among the book moves of a position, so every move in the book must be one a
strong player would choose. The book therefore keeps only the main lines of a few mainstream openings:
a line is kept when its family and its first variation name are on the list below and no part of its
name marks it as a gambit, a trap or an offbeat side line. Lines longer than MAX_PLIES are cut.

Usage: tools/build_book.py OPENINGS_TSV [OUTPUT]    (OUTPUT defaults to data/tavrik.boo)
       tools/build_book.py --review OPENINGS_TSV   (lists the kept names and the book tree)
"""

import re
import sys

MAX_PLIES = 16

# Family -> the first variation names kept ("" is the family's own line). None keeps every variation.
KEEP = {
    "Ruy Lopez": {"", "Berlin Defense", "Closed", "Exchange Variation", "Marshall Attack", "Morphy Defense",
                  "Open", "Open Berlin Defense", "Steinitz Defense Deferred"},
    "Italian Game": {"", "Classical Variation", "Giuoco Piano", "Giuoco Pianissimo", "Two Knights Defense"},
    "Sicilian Defense": {"", "Accelerated Dragon", "Alapin Variation", "Classical Variation", "Closed",
                         "Dragon Variation", "Four Knights Variation", "French Variation", "Kan Variation",
                         "Lasker-Pelikan Variation", "Modern Variations", "Moscow Variation",
                         "Najdorf Variation", "Nyezhmetdinov-Rossolimo Attack", "Old Sicilian", "Open",
                         "Richter-Rauzer Variation", "Scheveningen Variation", "Sozin Attack",
                         "Taimanov Variation", "Velimirovic Attack", "Boleslavsky Variation"},
    "French Defense": {"", "Advance Variation", "Classical Variation", "Exchange Variation",
                       "McCutcheon Variation", "Rubinstein Variation", "Steinitz Variation",
                       "Tarrasch Variation", "Winawer Variation", "Alekhine-Chatard Attack", "Normal Variation"},
    "Caro-Kann Defense": {"", "Advance Variation", "Classical Variation", "Exchange Variation",
                          "Karpov Variation", "Main Line", "Panov Attack", "Panov-Botvinnik",
                          "Two Knights Attack", "Bronstein-Larsen Variation", "Modern Variation"},
    "Queen's Gambit Declined": {"", "Cambridge Springs Defense", "Exchange Variation", "Harrwitz Attack",
                                "Lasker Defense", "Modern Variation", "Neo-Orthodox Variation",
                                "Normal Defense", "Orthodox Defense", "Ragozin Defense",
                                "Semi-Tarrasch Defense", "Tarrasch Defense", "Tartakower Defense",
                                "Three Knights", "Three Knights Variation", "Vienna Variation",
                                "Capablanca Variation", "Anti-Tartakower Variation", "Traditional Variation"},
    "Queen's Gambit Accepted": {"", "Central Variation", "Classical", "Classical Defense",
                                "Normal Variation", "Old Variation", "Alekhine Defense", "Smyslov Variation",
                                "Showalter Variation", "Janowski-Larsen Variation", "Mannheim Variation"},
    "Queen's Gambit": {""},
    "Slav Defense": {"", "Czech Variation", "Exchange Variation", "Modern Line", "Quiet Variation",
                     "Chebanenko Variation", "Three Knights Variation", "Two Knights Attack",
                     "Alekhine Variation", "Smyslov Variation"},
    "Semi-Slav Defense": {"", "Botvinnik Variation", "Main Line", "Meran Variation", "Moscow Variation",
                          "Normal Variation", "Stoltz Variation", "Anti-Moscow Gambit", "Semi-Meran Variation",
                          "Accelerated Meran Variation", "Quiet Variation"},
    "Nimzo-Indian Defense": {"", "Classical Variation", "Normal Variation", "Rubinstein System",
                             "Sämisch Variation", "Leningrad Variation", "Romanishin Variation",
                             "St. Petersburg Variation", "Three Knights Variation", "Kmoch Variation",
                             "Spielmann Variation", "Reshevsky Variation", "Ragozin Defense",
                             "Ragozin Variation", "Simagin Variation"},
    "Queen's Indian Defense": {"", "Classical Variation", "Fianchetto Variation", "Kasparov Variation",
                               "Kasparov-Petrosian Variation", "Petrosian Variation", "Spassky System",
                               "Traditional Variation", "Euwe Variation", "Capablanca Variation",
                               "Anti-Queen's Indian System", "Averbakh Variation", "Riumin Variation"},
    "King's Indian Defense": {"", "Averbakh Variation", "Fianchetto Variation", "Four Pawns Attack",
                              "Normal Variation", "Orthodox Variation", "Petrosian Variation",
                              "Sämisch Variation", "Semi-Classical Variation", "Makogonov Variation",
                              "Exchange Variation", "Smyslov Variation", "Karpov System"},
    "Grünfeld Defense": {"", "Exchange Variation", "Russian Variation", "Three Knights Variation",
                         "Brinckmann Attack", "Botvinnik Variation", "Smyslov Defense", "Flohr Variation",
                         "Makogonov Variation", "Opocensky Variation"},
    "English Opening": {"", "Agincourt Defense", "Anglo-Indian Defense", "King's English",
                        "King's English Variation", "Symmetrical", "Symmetrical Variation",
                        "Anglo-Grünfeld Defense", "Caro-Kann Defensive System", "Four Knights System",
                        "Mikenas-Carls", "Mikenas-Carls Variation", "Neo-Catalan", "Neo-Catalan Declined"},
    "Catalan Opening": {"", "Closed", "Closed Variation", "Open Defense"},
    "Réti Opening": {"", "Anglo-Slav Variation", "Réti Accepted"},
}

# Any part of the name with one of these words marks a gambit, a trap or an offbeat side line.
REJECT = re.compile(
    r"Gambit|Countergambit|Counterattack|Trap|Mate\b|Fried Liver|Lolli|Traxler|Ulvestad|Fritz|Pincus|"
    r"Kloss|Colman|Perreux|Canal Variation|Rosentreter|Jerome|Blackburne|Halloween|Wing Attack|"
    r"Grob|Tennison|Pachman|Kramnik Variation|Westerinen|Venice Attack|Ginsberg|Portland|Chameleon|"
    r"Carlsen Variation|Fianchetto Variation, Wolf|Wolf Variation|Fishing Pole|Duras|Basque|"
    r"Rabinovich|Kecskemet|Alapin Defense|Bird|Brix|Nürnberg|Vinogradov|Lucena|Pollock|Bulgarian|"
    r"Retreat Variation|Anti-Fried Liver|Hungarian|Paris|Polerio Defense, Bishop's Check|"
    r"Milner-Barry|Frankenstein|Advance Variation, Nimzowitsch System|Paulsen Attack|"
    r"Wade|Pelikan Variation, Bird|Schlechter|Stonewall|Big Clamp|Brooklyn Retreat|Mazedonisch|"
    r"Bulla|Prins|Bayonet|Haberditz|Nimzowitsch Attack|Advance Variation, Steinitz|Greco Variation|"
    r"Thunderbunny|Modern Steinitz Defense, Fianchetto|Anti-Qxd4 Move Order Accepted|Tartakower\b(?! Defense)|"
    r"Gunderam|Fegatello|Max Lange|Dubois|Nyholm|Alapin's Defense Deferred|Cozio|Fianchetto Defense Deferred|"
    r"Schliemann|Norwegian|Graz|Bayreuth|Lutikov Variation$|Exchange Variation, Lutikov|Friess|Riga|Knorre|"
    r"Richter Variation|Rosen Attack|Steiner Variation|Bled|Wimpy|Boor|Nadanian|Gledhill|Holzhausen|"
    r"Morphy Defense, Caro Variation|Pelikan Variation, Exchange|Accelerated Dragon, Exchange|Cracow|Aitken|"
    r"Giuoco Piano, Steinitz|Dr. Olland|Petronić|Four Knights Variation, Exchange|Rauzer Variation, Exchange"
)

# Lines that begin with one of these move sequences leave the main road early, whatever their name.
# Some main lines are reached through such a detour (the Najdorf through 2...Nf6, a Queen's Gambit through
# 2...c5), and the book would then offer the detour move itself.
REJECT_PREFIXES = ("g1f3 d7d5 e2e3", "g1f3 d7d5 b2b3", "e2e4 e7e5 g1f3 b8c6 d2d4", "e2e4 c7c5 g1f3 g8f6",
                   "d2d4 d7d5 c2c4 c7c5", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d4")


def readLines(path):
    rows = []
    with open(path, encoding="utf-8") as tsv:
        header = tsv.readline().rstrip("\n").split("\t")
        if header != ["eco", "name", "moves"]:
            sys.exit("unexpected header in " + path)
        for line in tsv:
            eco, name, moves = line.rstrip("\n").split("\t")
            rows.append((eco, name, moves.split()))
    return rows


def isKept(name):
    family, _, variation = name.partition(": ")
    allowed = KEEP.get(family)
    if allowed is None:
        return False
    first = variation.split(", ")[0]
    if first not in allowed:
        return False
    return not REJECT.search(variation)


def hasRejectedStart(moves):
    text = " ".join(moves)
    return any(text == p or text.startswith(p + " ") for p in REJECT_PREFIXES)


def selectLines(rows):
    kept = []
    seen = set()
    for eco, name, moves in rows:
        if not isKept(name) or hasRejectedStart(moves):
            continue
        line = tuple(moves[:MAX_PLIES])
        if line in seen:
            continue
        seen.add(line)
        kept.append((eco, name, line))
    # A line that is a prefix of another kept line adds no position of its own.
    prefixes = set()
    for _, _, line in kept:
        for n in range(1, len(line)):
            prefixes.add(line[:n])
    leaves = [(eco, name, line) for eco, name, line in kept if line not in prefixes]
    # Grouped by family, in the order the families first occur, each in source order.
    order = {}
    for _, name, _ in leaves:
        order.setdefault(name.partition(": ")[0], len(order))
    return sorted(leaves, key=lambda row: order[row[1].partition(": ")[0]])


def countPositions(lines):
    # Positions after each move of each line; move sequences stand in for positions here (the engine
    # merges some transpositions, so it stores at most this many).
    return len({line[:n] for _, _, line in lines for n in range(1, len(line) + 1)})


def writeBook(lines, out):
    out.write("# tavrik opening book: one line of coordinate moves from the initial position per line.\n")
    out.write("# Built by tools/build_book.py from the Lichess chess-openings data set (CC0 1.0),\n")
    out.write("# opening names and lines by the Lichess chess-openings contributors.\n")
    out.write("# Kept: main lines of mainstream openings, at most %d plies; %d lines.\n" % (MAX_PLIES, len(lines)))
    family = None
    for eco, name, line in lines:
        current = name.partition(": ")[0]
        if current != family:
            family = current
            out.write("#\n# %s\n" % family)
        out.write(" ".join(line) + "\n")


def review(lines):
    for eco, name, line in lines:
        print("%s  %-90s %d" % (eco, name, len(line)))
    # Every position with a choice, each move with the first line that plays it.
    children = {}
    for _, name, line in lines:
        for n in range(len(line)):
            children.setdefault(line[:n], {}).setdefault(line[n], name)
    for prefix in sorted(children, key=lambda p: (len(p), p)):
        if len(children[prefix]) > 1:
            print(" ".join(prefix) or "(start)")
            for move, name in sorted(children[prefix].items()):
                print("    %s  %s" % (move, name))


def main(argv):
    if len(argv) >= 2 and argv[0] == "--review":
        review(selectLines(readLines(argv[1])))
        return
    if len(argv) not in (1, 2):
        sys.exit(__doc__)
    lines = selectLines(readLines(argv[0]))
    output = argv[1] if len(argv) == 2 else "data/tavrik.boo"
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        writeBook(lines, out)
    print("%d lines, %d positions -> %s" % (len(lines), countPositions(lines), output))


if __name__ == "__main__":
    main(sys.argv[1:])

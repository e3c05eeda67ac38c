// The command loop through the real binary.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "position/types.h"
#include "tests/support/engine_run.h"
#include "tests/support/transcript.h"

namespace {

// Compared byte for byte, so the trailing blanks inside the literals count. The first piece is
// wrapped in std::string so that + joins text around TAVRIK_VERSION.
const std::string BANNER = std::string(
                               "#*******  CHESS ENGINE (WinBoard) ******\n"
                               "# name        tavrik  \n"
                               "# version     ") +
                           TAVRIK_VERSION +
                           "  \n"
                           "# author      the tavrik authors  \n"
                           "# site        none  \n"
                           "# mail        none  \n"
                           "# data        tavrik.boo tavrik.lrn  \n"
                           "#***************************************\n"
                           "# \n";
// The lines that close start-up when the front end has not opened with "protover 2" or later. They
// also serve as the marker after which afterStartUp looks for a command's own output.
const std::string FEATURES = "feature setboard=1\nfeature done=1\n";

// What the engine printed after its start-up lines.
std::string afterStartUp(const std::string& out) {
    size_t at = out.find(FEATURES);
    // Without the marker a placeholder comes back instead of "", so a test that expects silence
    // fails rather than passes when start-up itself went wrong.
    return at == std::string::npos ? "(no feature lines)" : out.substr(at + FEATURES.size());
}

// The banner must be the very first output and the feature lines the very last. What lies between
// them, such as the learn file message, is left open here.
TEST(EngineProtocol, StartsWithBannerAndEndsStartUpWithFeatures) {
    EngineDir dir;
    EngineRun run = dir.run("quit\n");
    EXPECT_EQ(run.out.substr(0, BANNER.size()), BANNER);
    // Guards the subtraction in the next line: with shorter output the unsigned difference would
    // wrap round and substr would throw instead of reporting a failed check.
    ASSERT_GE(run.out.size(), FEATURES.size());
    EXPECT_EQ(run.out.substr(run.out.size() - FEATURES.size()), FEATURES);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// Protocol 2 and later get every feature the engine has; an older or unnumbered protover the first line.
// A front end that opens with "protover 2" gets no feature lines at start-up: their done=1 would end its
// negotiation before the real features arrive.
TEST(EngineProtocol, ProtoverAnnouncesFeatures) {
    const struct {
        const char* input;
        bool startFeatures;
        std::string answers;
    } cases[] = {
        {"xboard\nprotover 2\nprotover\nprotover 1\nquit\n", false,
         PROTOCOL_2_FEATURES + "feature time=1 colors=1 done=1\nfeature time=1 colors=1 done=1\n"},
        {"protover 3\nquit\n", false, PROTOCOL_2_FEATURES},
        {"protover 1\nprotover 2\nquit\n", true, "feature time=1 colors=1 done=1\n" + PROTOCOL_2_FEATURES},
        {"new\nprotover 2\nquit\n", true, PROTOCOL_2_FEATURES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EngineDir dir;
        EngineRun run = dir.run(c.input);
        std::string banner = run.out.substr(0, run.out.find(c.answers.substr(0, 12)));
        EXPECT_EQ(banner.find(FEATURES) != std::string::npos, c.startFeatures) << run.out;
        EXPECT_TRUE(run.out.ends_with(c.answers)) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// Only blanks and newlines separate tokens: a carriage return stays part of the command.
TEST(EngineProtocol, UnknownTokensAreReportedWithTheirFirstToken) {
    // The input mixes tokens that differ from a command or move only by case, a tab or a carriage
    // return with an illegal move and blank lines. Blank lines are passed over silently, and
    // "plugh" is not reported because the rest of a refused line is dropped.
    EngineDir dir;
    EngineRun run = dir.run(
        "xyzzy plugh\n"
        "quit\r\n"
        "   \n"
        "\n"
        "E2E4\n"
        "e2e5\n"
        "O-O\n"
        "Quit\n"
        "\tquit\n"
        "  protover   \n"
        "quit\n"
        "protover\n");
    EXPECT_EQ(run.err,
              "#error: xyzzy\n#error: quit\r\n#error: E2E4\n#error: e2e5\n#error: O-O\n#error: Quit\n"
              "#error: \tquit\n");
    // Exactly one answer: the "protover" with blanks around it runs, and the one after the plain
    // "quit" is no longer read.
    EXPECT_EQ(afterStartUp(run.out), "feature time=1 colors=1 done=1\n");
    EXPECT_EQ(run.status, 0);
}

// A line holds at most 1023 characters; a longer one is refused whole, so no piece of it runs as a command
// and no move inside it is played.
TEST(EngineProtocol, LongLineIsRefusedWhole) {
    EngineDir dir;
    // The first line has 1023 + 8 = 1031 characters. A reader that took it in pieces of 1023 would
    // find "protover" alone in the second piece and answer it. The second line hides e2e4 behind
    // 5000 blanks in the same way, and the third, with 1022 characters, is short enough to be
    // handled as an ordinary unknown token.
    EngineRun run = dir.run(std::string(1023, 'x') + "protover\n" + std::string(5000, ' ') + "e2e4\n" +
                            std::string(1022, 'y') + "\nquit\n");
    EXPECT_EQ(run.err,
              "#error: line longer than 1023 characters\n#error: line longer than 1023 characters\n"
              "#error: " +
                  std::string(1022, 'y') + "\n");
    // Empty output shows that neither the hidden "protover" nor the hidden move was carried out.
    EXPECT_EQ(afterStartUp(run.out), "");
}

TEST(EngineProtocol, CommandsWithoutOutputPrintNothing) {
    EngineDir dir;
    // Includes "st" and "time" without their number, and "undo" and "redo" with nothing to take
    // back or replay; these too must stay silent on both streams.
    EngineRun run = dir.run("white\nblack\nst 5\nst\ntime 3000\ntime\nforce\nundo\nredo\nnew\nundo\nquit\n");
    EXPECT_EQ(afterStartUp(run.out), "");
    EXPECT_EQ(run.err, "");
}

TEST(EngineProtocol, FailedDebKeepsThePositionAndTheGame) {
    EngineDir dir;
    // Four bad arguments give four bare "#error" lines. The e7e5 that follows is Black's reply to
    // e2e4, so it is accepted only if the position, the side to move and force mode all survived.
    EngineRun run = dir.run("force\ne2e4\ndeb 7\ndeb\ndeb x\ndeb 0\ne7e5\nquit\n");
    EXPECT_EQ(run.err, "#error\n#error\n#error\n#error\n");
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 e7e5 \n");
}

TEST(EngineProtocol, TestPositionsAreSetUpAndWriteNoGamesLine) {
    // The last input leaves a game begun from the standard position by way of "deb 4", and its
    // e2e4 must not be written either.
    const char* inputs[] = {"deb 1\nquit\n", "deb 2\nquit\n", "deb 3\nquit\n", "deb 4\nquit\n",
                            "new\nforce\ne2e4\ndeb 4\nquit\n"};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EngineDir dir;
        EngineRun run = dir.run(input);
        EXPECT_EQ(run.err, "");
        // The check is for a missing file, not an empty one, because a standard game without moves
        // would still append a newline and so create the file.
        EXPECT_FALSE(dir.hasFile("tavrik_games.pgn"));
    }
}

TEST(EngineProtocol, FailedSetboardKeepsTheGame) {
    EngineDir dir;
    // The refused texts are a missing one, a blank one, a board without kings and a board cut
    // short. Both undo commands then still find moves to take back.
    EngineRun run = dir.run(
        "force\ne2e4\ne7e5\nsetboard\nsetboard \nsetboard 8/8/8/8/8/8/8/8 w - -\nsetboard rnbqkbnr/pppppppp\n"
        "undo\nundo\nd2d4\nquit\n");
    EXPECT_EQ(run.err, "#error: setboard\n#error: setboard\n#error: setboard\n#error: setboard\n");
    // Only d2d4 is left: a new move played after undo replaces the moves taken back.
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. d2d4 \n");
}

// The games line is written only for a game that started from exactly the standard text.
TEST(EngineProtocol, SetboardDecidesWhetherTheGameIsWritten) {
    // A second blank before the board, or move counters after it, are accepted without an error,
    // yet the text is no longer the exact one and no line is expected. In the last row "new"
    // returns to the standard start, so writing works again after a custom position.
    const struct {
        const char* input;
        const char* gamesFile;
    } cases[] = {
        {"force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\ne2e4\nquit\n", " 1. e2e4 \n"},
        {"force\nsetboard  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\ne2e4\nquit\n", ""},
        {"force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\ne2e4\nquit\n", ""},
        {"force\nsetboard 4k3/8/8/8/8/8/8/4K3 w - -\ne1e2\nnew\ng1f3\nquit\n", " 1. g1f3 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EngineDir dir;
        EngineRun run = dir.run(c.input);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(dir.readFile("tavrik_games.pgn"), c.gamesFile);
    }
}

// Between "undo" and "redo" the engine may make moves of its own at ply 0 (testing a token's legality, for
// one); "redo" still replays exactly the moves taken back.
TEST(EngineProtocol, RedoReplaysTheUndoneMovesWhateverRanBetween) {
    // Three plies that end in a capture, so undo and redo must also restore the captured pawn.
    const std::string played = "force\ne2e4\nd7d5\ne4d5\n";
    const std::string takenBack = played + "undo\nundo\nundo\n";
    const std::string replayed = "redo\nredo\nredo\n";
    EngineDir directDir;
    // The reference run plays the same moves without undo. Comparing with its output keeps the
    // test free of a fixed score value.
    EngineRun direct = directDir.run(played + "score\nd8d5\nquit\n");
    ASSERT_EQ(direct.err, "");
    const struct {
        const char* interlude;
        const char* err;
    } cases[] = {
        {"a1a1\n", "#error: a1a1\n"},
        {"e2e5\n", "#error: e2e5\n"},
        {"o-o\n", "#error: o-o\n"},
        {"score\n", ""},
        {"a1a1\nscore\nh2h5\n", "#error: a1a1\n#error: h2h5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interlude);
        EngineDir dir;
        EngineRun run = dir.run(takenBack + c.interlude + replayed + "score\nd8d5\nquit\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        std::string out = afterStartUp(run.out);
        std::string directOut = afterStartUp(direct.out);
        // The score after the replay is the last line; an interluding "score" printed the start position's.
        ASSERT_TRUE(out.ends_with(directOut)) << out;
        // d8d5 recaptures on d5, so it is legal only after a correct replay, and the line shows
        // that no interlude left a move in the record.
        EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 d7d5  2. e4d5 d8d5 \n");
        EXPECT_EQ(dir.readFile("tavrik_games.pgn"), directDir.readFile("tavrik_games.pgn"));
    }
}

// After the replay the engine plays on from the replayed position, also with a search of its own.
TEST(EngineProtocol, GameGoesOnAfterARedoPastARejectedToken) {
    EngineDir dir;
    // After the replay the e-pawn stands on d5, so the second e2e4 has no piece to move and must
    // be refused. "go" then lets the engine choose Black's move.
    EngineRun run = dir.run(
        "force\ne2e4\nd7d5\ne4d5\nundo\nundo\nundo\na1a1\nredo\nredo\nredo\n"
        "time 1\ne2e4\ngo\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "#error: a1a1\n#error: e2e4\n");
    EXPECT_NE(run.out.find("\nmove "), std::string::npos) << run.out;
    // Only the beginning is compared, since the engine's own move is not fixed.
    EXPECT_TRUE(dir.readFile("tavrik_games.pgn").starts_with(" 1. e2e4 d7d5  2. e4d5 "));
}

// A pawn on its own first row is refused like one on its promotion row; the position stays as it was.
TEST(EngineProtocol, SetboardRefusesAPawnOnItsFirstRow) {
    // The refused setboard would have put a pawn on h1 or a8. In the position kept after e2e4 a
    // rook stands there, blocked by its own pawn, so h1h2 and a8a7 are refused too; an accepted
    // setup would show up as a missing second error.
    const struct {
        const char* input;
        const char* err;
    } cases[] = {
        {"setboard 4k3/8/8/8/8/8/8/4K2P w - -\ntime 1\nh1h2\nquit\n", "#error: setboard\n#error: h1h2\n"},
        {"setboard p3k3/8/8/8/8/8/8/4K3 b - -\ntime 1\na8a7\nquit\n", "#error: setboard\n#error: a8a7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EngineDir dir;
        EngineRun run = dir.run(std::string("force\ne2e4\n") + c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 \n");
    }
}

TEST(EngineProtocol, EndOfInputEndsLikeQuit) {
    EngineDir dir;
    // The last line has no newline, yet c7c5 must still be played before the end of input closes
    // the game and writes both files.
    EngineRun run = dir.run("force\ne2e4\nc7c5");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 c7c5 \n");
    EXPECT_TRUE(dir.hasFile("tavrik.lrn"));
}

TEST(EngineProtocol, QuitWithoutMovesAppendsAnEmptyLine) {
    EngineDir dir;
    dir.writeFile("tavrik_games.pgn", " 1. d2d4 \n");
    dir.run("quit\n");
    // The old line stays and the empty game adds just a newline, so the file is appended to and
    // not rewritten.
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. d2d4 \n\n");
}

TEST(EngineProtocol, NewKeepsForceMode) {
    EngineDir dir;
    // If "new" switched force mode off, the engine would answer e2e4 with a move of its own and
    // print it, and e7e5 could not stand as Black's reply.
    EngineRun run = dir.run("force\nnew\ne2e4\ne7e5\nquit\n");
    EXPECT_EQ(afterStartUp(run.out), "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 e7e5 \n");
}

TEST(EngineProtocol, ThirdOccurrenceIsReported) {
    EngineDir dir;
    // The knights go round a cycle of four plies: the position after g1f3 arises at plies 1, 5 and
    // 9, the one after g8f6 at plies 2, 6 and 10. Exactly two report lines are expected.
    EngineRun run = dir.run("force\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nquit\n");
    EXPECT_EQ(afterStartUp(run.out), "# ---> repetition found    \n# ---> repetition found    \n");
}

TEST(EngineProtocol, MovesBeyondTheGameRecordAreRejected) {
    std::string input = "force\n";
    const char* cycle[] = {"g1f3\n", "g8f6\n", "f3g1\n", "f6g8\n"};
    // Fills the record to its last ply with a cycle that brings both knights home. The extra g1f3
    // is then a legal move, so its refusal can come only from the full record.
    for (int i = 0; i < GAME_PLY_LIMIT; i++) input += cycle[i % 4];
    input += "g1f3\nquit\n";
    EngineDir dir;
    EngineRun run = dir.run(input);
    EXPECT_EQ(run.err, "#error: g1f3\n");
    std::string games = dir.readFile("tavrik_games.pgn");
    // Two plies make one numbered move, so a limit of 8, for example, would end with move 4. The
    // pair f3g1 f6g8 comes last only while GAME_PLY_LIMIT is a multiple of 4.
    std::string last = " " + std::to_string(GAME_PLY_LIMIT / 2) + ". f3g1 f6g8 \n";
    EXPECT_TRUE(games.ends_with(last)) << games.substr(games.size() - 100);
}

TEST(EngineProtocol, ProgramPathWithBackslashAndSlashIsCutAtTheBackslash) {
    EngineDir dir;
    EngineOptions options;
    // On a POSIX system a backslash is an ordinary character in a file name. Cutting after it
    // leaves the prefix "files\", which becomes part of the names of the files in the engine's
    // directory.
    options.invocationPath = dir.path() + "/files\\bin/tavrik";
    EngineRun run = dir.run("force\ne2e4\nquit\n", options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.readFile("files\\tavrik_games.pgn"), " 1. e2e4 \n");
    EXPECT_TRUE(dir.hasFile("files\\tavrik.lrn"));
    EXPECT_FALSE(dir.hasFile("tavrik_games.pgn"));
}

// A shell starts an engine found through PATH with its bare name: the engine still keeps to its own
// directory, whatever the working directory is.
TEST(EngineProtocol, EngineFoundThroughPathUsesItsOwnFiles) {
    EngineDir dir;
    dir.writeFile("tavrik.boo", "e2e4 e7e5\n");
    ASSERT_EQ(dir.run("quit\n").status, 0);  // makes the learn file from the book
    ASSERT_TRUE(dir.hasFile("tavrik.lrn"));
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavrik-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string elsewhere = pattern;
    EngineOptions options;
    options.invocationPath = "tavrik";
    // The engine's directory comes first, so the bare name is looked up there before the system
    // directories.
    options.searchPath = dir.path() + ":/usr/bin:/bin";
    options.workingDirectory = elsewhere;
    EngineRun run = dir.run("force\ne2e4\nquit\n", options);
    // The engine prints its directory with symbolic links resolved, so the expected path has to be
    // resolved as well.
    std::string ownDir = std::filesystem::canonical(dir.path()).string();
    EXPECT_NE(run.out.find("# load learn file--> " + ownDir + "/tavrik.lrn - .... done\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"),
              "\n 1. e2e4 \n");  // the first run's empty game, then this one
    // Nothing may be created in the working directory, which would happen if the bare name were
    // taken as a relative path.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    std::filesystem::remove_all(elsewhere);
}

TEST(EngineProtocol, ProgramPathTooLongForTheNamesOpensNoFile) {
    EngineDir dir;
    EngineOptions options;
    // A directory part of more than 1100 characters does not fit the name buffers. The engine must
    // still start, play and exit normally, only without its files.
    options.invocationPath = dir.path() + "/" + std::string(1100, 'x') + "/tavrik";
    EngineRun run = dir.run("force\ne2e4\nquit\n", options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, BANNER.size()), BANNER);
    EXPECT_FALSE(dir.hasFile("tavrik_games.pgn"));
    EXPECT_FALSE(dir.hasFile("tavrik.lrn"));
}

}  // namespace

#include "tests/support/clock_game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "book/game_record.h"
#include "book/store.h"
#include "movegen/legal.h"
#include "position/attacks.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/support/engine_run.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int64_t MICROS_PER_MILLI = 1000;
constexpr int64_t MICROS_PER_CENTI = 10000;
constexpr int64_t MICROS_PER_SECOND = 1000000;
// Past its clock an engine that has not moved has lost anyway; the wait for its answer ends a little later.
constexpr int64_t ANSWER_GRACE_MICROS = 5 * MICROS_PER_SECOND;
constexpr int64_t HANDSHAKE_MICROS = 10 * MICROS_PER_SECOND;  // feature lines, uciok, readyok, pong
constexpr int64_t EXIT_SECONDS = 10;
// Polling the output file this often charges the engine at most about a millisecond a move for the
// front end's own delay, as a real front end's event loop would.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(1);
constexpr size_t TRANSCRIPT_LINES = 150;  // about the thinking lines of the last two moves
// The opponent plays in force mode on a level of its own with a quarter of the engine's time: clearly
// weaker, so that the engine seldom resigns, yet strong enough for long games, and quick.
constexpr int64_t OPPONENT_TIME_ODDS = 4;
constexpr char OPPONENT_SET_UP[] = "new\nforce\neasy\nnopost\n";
// Lines that end a game in xboard's reading, where they begin a line.
constexpr const char* ENDING_LINES[] = {"resign",
                                        "1-0",
                                        "0-1",
                                        "1/2-1/2",
                                        "White resigns",
                                        "Black resigns",
                                        "computer resigns",
                                        "computer mates",
                                        "opponent mates",
                                        "game is a draw"};

struct Transcript {
    SteadyClock::time_point start;
    std::deque<std::string> lines;
};

struct Player {
    const char* outgoing;  // transcript marks of the lines sent and received
    const char* incoming;
    EngineDir dir;
    std::unique_ptr<EngineProcess> process;
    std::string seen;  // the output read so far
    size_t consumed = 0;
    std::map<std::string, std::string> features;
    int pings = 0;
};

struct Answer {
    std::string move;    // the move's text, empty when there was none
    std::string ending;  // a resignation or a claimed result in place of a move
    std::string fault;
    int64_t elapsedMicros = 0;
};

int64_t microsSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start).count();
}

std::string secondsText(int64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(micros) / MICROS_PER_SECOND);
    return text;
}

void note(Transcript& transcript, const char* mark, const std::string& text) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%9.3f %s ",
                  static_cast<double>(microsSince(transcript.start)) / MICROS_PER_SECOND, mark);
    transcript.lines.push_back(stamp + text);
    if (transcript.lines.size() > TRANSCRIPT_LINES) transcript.lines.pop_front();
}

void send(Player& player, Transcript& transcript, const std::string& text) {
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        note(transcript, player.outgoing, text.substr(start, end - start));
        start = end + 1;
    }
    player.process->send(text);
}

// The next whole line of the player's output, waiting until deadline; 0 when none came by then.
int readLine(Player& player, Transcript& transcript, SteadyClock::time_point deadline, std::string* line) {
    for (;;) {
        size_t end = player.seen.find('\n', player.consumed);
        if (end != std::string::npos) {
            *line = player.seen.substr(player.consumed, end - player.consumed);
            player.consumed = end + 1;
            note(transcript, player.incoming, *line);
            return 1;
        }
        if (SteadyClock::now() >= deadline) return 0;
        std::string out = player.process->output();
        if (out.size() > player.seen.size()) {
            player.seen = std::move(out);
        } else {
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
    }
}

// Reads lines until one starts with prefix; 0 when none came within micros.
int waitForLine(Player& player, Transcript& transcript, const std::string& prefix, int64_t micros) {
    SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::microseconds(micros);
    std::string line;
    while (readLine(player, transcript, deadline, &line)) {
        if (line.starts_with(prefix)) return 1;
    }
    return 0;
}

// The NAME=VALUE pairs of a feature line in their order; a quoted value may hold blanks.
std::vector<std::pair<std::string, std::string>> featuresOf(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> features;
    size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        while (at < line.size() && line[at] == ' ') at++;
        size_t equals = line.find('=', at);
        if (equals == std::string::npos) break;
        std::string name = line.substr(at, equals - at);
        size_t valueStart = equals + 1;
        if (valueStart < line.size() && line[valueStart] == '"') {
            size_t close = line.find('"', valueStart + 1);
            if (close == std::string::npos) close = line.size();
            features.emplace_back(name, line.substr(valueStart + 1, close - valueStart - 1));
            at = close + 1;
        } else {
            size_t end = line.find(' ', valueStart);
            if (end == std::string::npos) end = line.size();
            features.emplace_back(name, line.substr(valueStart, end - valueStart));
            at = end;
        }
    }
    return features;
}

int countDoneFeatures(const std::string& line) {
    if (!line.starts_with("feature ")) return 0;
    int count = 0;
    for (const auto& feature : featuresOf(line)) count += feature.first == "done" && feature.second == "1";
    return count;
}

int hasFeature(const Player& player, const char* name) {
    auto found = player.features.find(name);
    return found != player.features.end() && found->second == "1";
}

// Sends "xboard" and "protover 2", reads the feature lines up to the first "done=1" and accepts every
// feature, as xboard does (an engine that is asked for protocol 2 at once prints no start-up features).
// Empty, or what went wrong.
std::string greetXboard(Player& player, Transcript& transcript) {
    send(player, transcript, "xboard\nprotover 2\n");
    SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::microseconds(HANDSHAKE_MICROS);
    std::string accepted;
    std::string line;
    for (int done = 0; done == 0;) {
        if (!readLine(player, transcript, deadline, &line)) return "no feature done=1 after protover 2";
        if (!line.starts_with("feature ")) continue;
        for (const auto& feature : featuresOf(line)) {
            bool repeated = player.features.count(feature.first) != 0;
            player.features[feature.first] = feature.second;
            if (!repeated && feature.first != "done") accepted += "accepted " + feature.first + "\n";
        }
        done += countDoneFeatures(line);
    }
    if (!accepted.empty()) send(player, transcript, accepted);
    return "";
}

// Where the engine announced ping=1, waits for the answer to a new ping: every line sent before it has
// been handled. Empty, or what went wrong.
std::string synchronize(Player& player, Transcript& transcript) {
    if (!hasFeature(player, "ping")) return "";
    std::string number = std::to_string(++player.pings);
    send(player, transcript, "ping " + number + "\n");
    if (!waitForLine(player, transcript, "pong " + number, HANDSHAKE_MICROS)) return "no pong " + number;
    return "";
}

std::string greetUci(Player& player, Transcript& transcript) {
    send(player, transcript, "uci\n");
    if (!waitForLine(player, transcript, "uciok", HANDSHAKE_MICROS)) return "no uciok";
    send(player, transcript, "isready\n");
    if (!waitForLine(player, transcript, "readyok", HANDSHAKE_MICROS)) return "no readyok";
    send(player, transcript, "ucinewgame\nisready\n");
    if (!waitForLine(player, transcript, "readyok", HANDSHAKE_MICROS)) return "no readyok after ucinewgame";
    return "";
}

// The move of a "move" or "bestmove" line, without a check or mate mark.
std::string moveWord(const std::string& line) {
    size_t start = line.find(' ');
    if (start == std::string::npos) return "";
    start = line.find_first_not_of(' ', start);
    if (start == std::string::npos) return "";
    size_t end = line.find_first_of(" #+", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Sends a request for a move and reads up to the answer. The time runs from just before the request is
// sent to the moment the answer is read; the wait ends clockMicros plus a grace after the request.
Answer askForMove(Player& player, Transcript& transcript, ClockProtocol protocol, const std::string& request,
                  int64_t clockMicros) {
    Answer answer;
    SteadyClock::time_point start = SteadyClock::now();
    SteadyClock::time_point deadline =
        start + std::chrono::microseconds((clockMicros > 0 ? clockMicros : 0) + ANSWER_GRACE_MICROS);
    send(player, transcript, request);
    std::string line;
    for (;;) {
        if (!readLine(player, transcript, deadline, &line)) {
            answer.fault = "no move within the clock and " + secondsText(ANSWER_GRACE_MICROS);
            break;
        }
        if (protocol == ClockProtocol::UCI) {
            if (line.starts_with("bestmove ")) {
                answer.move = moveWord(line);
                break;
            }
            continue;
        }
        if (line.starts_with("move ")) {
            answer.move = moveWord(line);
            break;
        }
        if (std::any_of(std::begin(ENDING_LINES), std::end(ENDING_LINES),
                        [&](const char* ending) { return line.starts_with(ending); })) {
            answer.ending = line;
            break;
        }
        if (line.starts_with("Illegal move") || line.starts_with("illegal move") ||
            line.starts_with("Error")) {
            answer.fault = "refused: " + line;
            break;
        }
    }
    answer.elapsedMicros = microsSince(start);
    return answer;
}

// Plays a move's text on the front end's board; the move's text as the engines write it, or empty when it
// names no legal move.
std::string playOnBoard(const std::string& text) {
    Move m = 0;
    if (!parseMove(text.c_str(), &m)) return "";
    char buffer[8];
    std::string played = moveToText(m, buffer);
    if (!pushGameMove(m)) return "";
    return played;
}

// Empty while the side to move has a legal move; otherwise how the game ended.
std::string boardEnding() {
    generateLegalMoves();
    if (moveStart[1] != moveStart[0]) return "";
    return sideToMoveInCheck() ? "checkmate" : "stalemate";
}

std::string clockText(int64_t micros) { return std::to_string(micros / MICROS_PER_CENTI); }
std::string uciClockText(int64_t micros) { return std::to_string(micros / MICROS_PER_MILLI); }

// The xboard or UCI request for the engine's next move after the game's moves so far.
std::string engineRequest(const Player& engine, ClockProtocol protocol, const ClockControl& control,
                          int engineColor, int engineMoves, int64_t engineClock, int64_t opponentClock,
                          const std::vector<std::string>& moves) {
    if (protocol == ClockProtocol::XBOARD) {
        std::string request = "time " + clockText(engineClock) + "\notim " + clockText(opponentClock) + "\n";
        if (moves.empty()) return request + "go\n";
        return request + (hasFeature(engine, "usermove") ? "usermove " : "") + moves.back() + "\n";
    }
    std::string request = "position startpos";
    if (!moves.empty()) request += " moves";
    for (const std::string& move : moves) request += " " + move;
    int64_t whiteClock = engineColor == WHITE ? engineClock : opponentClock;
    int64_t blackClock = engineColor == WHITE ? opponentClock : engineClock;
    std::string increment = uciClockText(control.incrementMillis * MICROS_PER_MILLI);
    request += "\ngo wtime " + uciClockText(whiteClock) + " btime " + uciClockText(blackClock) + " winc " +
               increment + " binc " + increment;
    if (control.movesPerPeriod > 0)
        request +=
            " movestogo " + std::to_string(control.movesPerPeriod - engineMoves % control.movesPerPeriod);
    return request + "\n";
}

// The clock after a move of a side that has made moves moves: the increment, and the base again after
// every movesPerPeriod-th move.
int64_t creditMove(int64_t clock, const ClockControl& control, int moves) {
    clock += control.incrementMillis * MICROS_PER_MILLI;
    if (control.movesPerPeriod > 0 && moves % control.movesPerPeriod == 0)
        clock += control.baseMillis * MICROS_PER_MILLI;
    return clock;
}

int64_t availableMillis(const ClockControl& control, int moves) {
    if (moves == 0) return control.baseMillis;
    int64_t periods = control.movesPerPeriod > 0 ? 1 + (moves - 1) / control.movesPerPeriod : 1;
    return periods * control.baseMillis + moves * control.incrementMillis;
}

// The opponent's control: the engine's with a part of its base (whole seconds, as the level command writes
// them, at least one) and of its increment.
ClockControl oddsControl(const ClockControl& control) {
    int64_t seconds = std::max<int64_t>(1, (control.baseMillis / OPPONENT_TIME_ODDS + 500) / 1000);
    return {control.movesPerPeriod, seconds * 1000, control.incrementMillis / OPPONENT_TIME_ODDS};
}

// The arguments of the level command for a control.
std::string levelText(const ClockControl& control) {
    char text[64];
    long long seconds = control.baseMillis / 1000;
    std::snprintf(text, sizeof text, "%d %lld:%02lld %g", static_cast<int>(control.movesPerPeriod),
                  seconds / 60, seconds % 60, static_cast<double>(control.incrementMillis) / 1000);
    return text;
}

std::string finish(Player& player, Transcript& transcript, std::string* errors) {
    send(player, transcript, "quit\n");
    if (!player.process->waitForExit(EXIT_SECONDS)) return "no exit within 10 s of quit";
    EngineRun run = player.process->wait();
    if (errors != nullptr) *errors = run.err;
    if (run.status != 0) return "exit status " + std::to_string(run.status);
    return "";
}

}  // namespace

int parseLevel(const char* text, ClockControl* control) {
    int moves = 0;
    int minutes = 0;
    int seconds = 0;
    double increment = 0;
    int used = 0;
    if (std::sscanf(text, "%d %d%n", &moves, &minutes, &used) != 2) return 0;
    const char* rest = text + used;
    if (*rest == ':') {
        if (std::sscanf(rest, ":%d%n", &seconds, &used) != 1) return 0;
        rest += used;
    }
    if (std::sscanf(rest, "%lf", &increment) != 1 || moves < 0 || minutes < 0 || seconds < 0 || increment < 0)
        return 0;
    control->movesPerPeriod = moves;
    control->baseMillis = (static_cast<int64_t>(minutes) * 60 + seconds) * 1000;
    control->incrementMillis = std::llround(increment * 1000);
    return 1;
}

int engineSpeaksUci() {
    EngineDir dir;
    EngineRun run = dir.run("uci\nquit\n");
    return run.out.starts_with("uciok\n") || run.out.find("\nuciok\n") != std::string::npos;
}

ClockGameReport playClockGame(const ClockGameSetup& setup) {
    ClockGameReport report;
    ClockControl control;
    if (!parseLevel(setup.level, &control)) {
        report.fault = std::string("unreadable level ") + setup.level;
        return report;
    }
    ClockControl odds = oddsControl(control);
    Transcript transcript{SteadyClock::now(), {}};
    Player engine{"E>", "E<", {}, nullptr, "", 0, {}, 0};
    Player opponent{"O>", "O<", {}, nullptr, "", 0, {}, 0};
    engine.process = engine.dir.start();
    opponent.process = opponent.dir.start();

    std::string fault =
        setup.protocol == ClockProtocol::UCI ? greetUci(engine, transcript) : greetXboard(engine, transcript);
    if (fault.empty() && setup.protocol == ClockProtocol::XBOARD) {
        send(engine, transcript, std::string("new\nlevel ") + setup.level + "\npost\neasy\n");
        fault = synchronize(engine, transcript);
    }
    if (fault.empty()) {
        fault = greetXboard(opponent, transcript);
        if (!fault.empty()) fault = "opponent: " + fault;
    }
    if (fault.empty()) {
        send(opponent, transcript, OPPONENT_SET_UP + ("level " + levelText(odds) + "\n"));
        fault = synchronize(opponent, transcript);
        if (!fault.empty()) fault = "opponent: " + fault;
    }

    setupStartPosition();
    storeClear();
    searchPly = 0;
    std::vector<std::string> moves;
    int64_t engineClock = control.baseMillis * MICROS_PER_MILLI;
    int64_t opponentClock = odds.baseMillis * MICROS_PER_MILLI;
    int64_t minClock = engineClock;
    int64_t used = 0;
    int opponentMoves = 0;
    bool engineToMove = setup.engineColor == WHITE;
    while (fault.empty() && report.ending.empty()) {
        Answer answer;
        if (engineToMove) {
            std::string request = engineRequest(engine, setup.protocol, control, setup.engineColor,
                                                report.engineMoves, engineClock, opponentClock, moves);
            answer = askForMove(engine, transcript, setup.protocol, request, engineClock);
            if (!answer.ending.empty()) {
                report.ending = "the engine said " + answer.ending;
                break;
            }
            int move = report.engineMoves + 1;
            engineClock -= answer.elapsedMicros;
            used += answer.elapsedMicros;
            if (move == 1 || engineClock < minClock) {
                minClock = engineClock;
                report.minClockMove = move;
            }
            note(transcript, "==",
                 "engine move " + std::to_string(move) + " took " + secondsText(answer.elapsedMicros) +
                     ", clock " + secondsText(engineClock) + " left");
            if (engineClock < 0) report.flagMove = move;
            if (answer.move.empty()) {
                fault = "engine move " + std::to_string(move) + ": " + answer.fault;
                break;
            }
            report.engineMoves = move;
            engineClock = creditMove(engineClock, control, move);
        } else {
            std::string request = "force\n";
            if (!moves.empty())
                request += (hasFeature(opponent, "usermove") ? "usermove " : "") + moves.back() + "\n";
            request += "time " + clockText(opponentClock) + "\notim " + clockText(engineClock) + "\ngo\n";
            answer = askForMove(opponent, transcript, ClockProtocol::XBOARD, request, opponentClock);
            if (answer.move.empty()) {
                fault = "opponent: " + (answer.fault.empty() ? answer.ending : answer.fault);
                break;
            }
            opponentMoves++;
            report.opponentMillis += answer.elapsedMicros / MICROS_PER_MILLI;
            opponentClock -= answer.elapsedMicros;
            // Only noted: the opponent plays on a clock far shorter than the one under test.
            if (opponentClock < 0 && report.opponentFlagMove == 0) report.opponentFlagMove = opponentMoves;
            opponentClock = creditMove(opponentClock, odds, opponentMoves);
        }
        std::string played = playOnBoard(answer.move);
        if (played.empty()) {
            fault =
                std::string(engineToMove ? "engine" : "opponent") + " played an illegal move: " + answer.move;
            break;
        }
        moves.push_back(played);
        std::string ending = boardEnding();
        if (report.flagMove != 0) {
            report.ending = "the flag fell at the engine's move " + std::to_string(report.flagMove);
        } else if (!ending.empty()) {
            bool engineMated = ending == "checkmate" && !engineToMove;
            report.ending = ending + (ending != "checkmate" ? ""
                                      : engineMated         ? ", the engine lost"
                                                            : ", the engine won");
        } else if (engineToMove && report.engineMoves == setup.moveLimit) {
            report.ending = "stopped after the engine's move " + std::to_string(setup.moveLimit);
        }
        engineToMove = !engineToMove;
    }

    std::string exitFault = finish(engine, transcript, &report.engineErrors);
    if (fault.empty() && !exitFault.empty()) fault = "engine: " + exitFault;
    finish(opponent, transcript, nullptr);
    report.fault = fault;
    if (report.ending.empty()) report.ending = "protocol fault";
    report.usedMillis = used / MICROS_PER_MILLI;
    report.availableMillis = availableMillis(control, report.engineMoves);
    report.minClockMillis = minClock / MICROS_PER_MILLI;
    for (const std::string& line : transcript.lines) report.transcript += line + "\n";
    storeClear();
    setupStartPosition();
    searchPly = 0;
    return report;
}

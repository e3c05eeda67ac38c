#pragma once

// Standard input as whole lines, read in blocks, with one queue in front of it. A search's clock check
// examines the waiting lines in order, each taken into the queue: the driver removes the few it acts on
// at once and leaves the rest, which the command loop then reads in order before the stream. The queue
// lives in a large zero-filled area that the system maps only as far as it is used, so no line length and
// no number of lines a front end sends ahead keeps a search from seeing what comes behind them.

#include <cstdint>

constexpr int INPUT_LINE_SIZE = 1024;  // a line holds at most 1023 characters and its newline
// A UCI "position" line lists every move of the game: room for the longest game the record holds.
constexpr int LONG_LINE_SIZE = 1 << 17;
constexpr int64_t MAX_COMMAND_NUMBER = INT64_MAX / 1000;  // milliseconds beyond it are no clock any more

// Lines up to size - 1 characters are read from now on (INPUT_LINE_SIZE at start, at most
// LONG_LINE_SIZE); every line buffer given to the readers below must hold size bytes.
void setInputLineSize(int size);
// The next line into line (without its newline), from the queue first, else from standard input,
// waiting for it. 0 at the end of input, or when termination was requested. A line longer than the
// line size allows is refused whole with one error line on standard error.
int readInputLine(char* line);
// 1 when the queue has no room for another line of the line size.
int inputQueueFull();
// The next line that is already waiting on the stream, without blocking, into line (INPUT_LINE_SIZE
// bytes); the queue is left for readInputLine. 0 when no whole line is waiting, or when the next line is
// longer than line holds (it waits for readInputLine).
int takeWaitingLine(char* line);
// Puts a line taken by takeWaitingLine at the end of the queue, for readInputLine.
void deferInputLine(const char* line);
// Makes the next examineInputLine start again at the first queued line: a new search looks at every line
// that waits behind the command that started it.
void startInputExamination();
// The next line after those examined since startInputExamination: a queued one, else one from the stream,
// which joins the end of the queue. With wait 0 only a line already waiting, with wait 1 waiting for one.
// nullptr when there is none (wait 0), at the end of input, on a termination request, or when the queue is
// full. The text stays valid until the next call of any function here.
const char* examineInputLine(int wait);
// Removes the line examineInputLine gave last from the queue: the driver has acted on it.
void consumeExaminedLine();
// Waits up to millis for standard input to have something to read; 1 when it has (or has ended).
int waitForInput(int millis);
// 1 when the queue holds a line for readInputLine.
int inputQueued();
// 1 once standard input has ended (lines may still be queued).
int inputEnded();
// Copies the next token of a line after *cursor into token (which holds INPUT_LINE_SIZE bytes; a longer
// token is cut there) and moves *cursor past it; the characters of separators part the tokens. 0 when the
// line has no more.
int nextToken(const char** cursor, char* token, const char* separators);
// A whole decimal number with an optional sign, saturated at MAX_COMMAND_NUMBER either way; 0 when the
// text is anything else.
int parseWholeNumber(const char* text, int64_t* value);
// Forgets everything read and queued (tests, and the command fuzz target).
void resetInput();

// tavrik-bench [--frozen-clock] [depth] [FEN ...]: searches the built-in positions (or the FENs given) to
// a fixed depth and prints the summed node count, the signature of the search, and the speed; the engine
// itself does the same as `tavrik bench`.
//
// With --frozen-clock the engine's clock stands still. The node count is the same either way, but the
// random number drawn for the book at each search start comes from the clock; frozen, every run executes
// exactly the same code, which the profile-guided build needs to train reproducibly.

#include "driver/bench_command.h"

int main(int argc, char** argv) { return runBenchCommand(argc, argv, argv[0]); }

#include <cstring>

#include "driver/bench_command.h"
#include "driver/engine.h"
#include "driver/protocol.h"

// "tavrik bench [depth]" prints what tavrik-bench prints, for test frameworks that run "ENGINE bench"; it
// leaves out the engine's start-up and exit steps, so it neither reads input nor touches a data file.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0)
        return runBenchCommand(argc - 1, argv + 1, "tavrik bench");
    startEngine(argc, argv);
    announceStartFeatures();
    runCommandLoop();
    runExitSteps();
    return 0;
}

#include "driver/engine.h"
#include "driver/protocol.h"

int main(int argc, char** argv) {
    startEngine(argc, argv);
    announceStartFeatures();
    runCommandLoop();
    runExitSteps();
    return 0;
}

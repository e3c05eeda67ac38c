#include <gtest/gtest.h>

#include "driver/engine.h"
#include "position/tables.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Once per process: it allocates the tables and consumes the random sequence for the hash keys.
    initTables();
    return RUN_ALL_TESTS();
}

# Makes the counts that the profile-guided optimisation compiles the engine from: builds an instrumented
# bench in a build tree of its own and runs it. The bench searches fixed positions to a fixed depth, so
# every run writes the same counts and the build stays reproducible.
#
# Run by the build with cmake -P and these variables:
#   SOURCE_DIR  the source tree
#   WORK_DIR    this step's own directory: the instrumented build goes into WORK_DIR/training
#   PROFILE     the directory the counts are left in for the optimised build
#   STAMP       written when PROFILE is complete
#   DEPTH       the bench depth
#   JOBS        build jobs
#   GENERATOR   the build system generator
#   EMULATOR    the emulator that runs the bench in a cross build, its words separated by "|"; empty: none
#   ARGS        further cache settings for the instrumented build (compiler, toolchain, options), "|"-separated
#
# The instrumented tree lays out its objects as the optimised one does, so that each count file bears the
# name the optimised compiler looks for, and the functions of a file have the same identities in both.

set(tree "${WORK_DIR}/training")
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${PROFILE}")
file(REMOVE "${STAMP}")

execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${tree}" -G "${GENERATOR}"
        -DCMAKE_BUILD_TYPE=Release -DTAVRIK_TESTS=OFF -DTAVRIK_LEARN_FILE=OFF -DTAVRIK_PGO=OFF "-DTAVRIK_PGO_GENERATE=${PROFILE}" ${args}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Configuring the instrumented bench failed:\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${tree}" -j "${JOBS}" --target tavrik-bench
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Building the instrumented bench failed:\n${out}${err}")
endif()

file(MAKE_DIRECTORY "${PROFILE}")
execute_process(COMMAND ${emulator} "${tree}/tavrik-bench" --frozen-clock "${DEPTH}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The instrumented bench failed (${status}):\n${out}${err}")
endif()
file(GLOB counts "${PROFILE}/*.gcda")
if(NOT counts)
    message(FATAL_ERROR "The instrumented bench wrote no counts into ${PROFILE}")
endif()
file(WRITE "${STAMP}" "")

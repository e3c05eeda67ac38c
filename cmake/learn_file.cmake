# Makes the learn file that the engine itself writes from the book at its first "quit", so that a fresh
# build or install starts from it: without one the engine reports "file not found" at start-up while it
# reads the book, and front ends such as xboard take that line for a failed start.
#
# Run by the build with cmake -P and these variables:
#   ENGINE     the engine binary
#   BOOK       the opening book (tavrik.boo)
#   WORK_DIR   a directory of this step's own; the learn file it makes is left there as tavrik.lrn
#   OUTPUT     the learn file beside the engine in the build tree
#   EMULATOR   the emulator that runs the engine in a cross build, its words separated by "|"; empty: none
#
# OUTPUT is replaced only while it still holds what this step made last time: once an engine started from
# the build tree has saved what it learned there, a rebuild keeps that file.

set(run_dir "${WORK_DIR}/run")
set(made "${WORK_DIR}/tavrik.lrn")
file(REMOVE_RECURSE "${run_dir}")
file(MAKE_DIRECTORY "${run_dir}")
get_filename_component(engine_name "${ENGINE}" NAME)
file(COPY "${ENGINE}" DESTINATION "${run_dir}")
file(COPY_FILE "${BOOK}" "${run_dir}/tavrik.boo")
file(WRITE "${run_dir}/input.txt" "quit\n")
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(engine_command ${emulator} "${run_dir}/${engine_name}")

# An engine that finds another one running (by its instance mark, an abstract socket) does not save its
# learn file. A network namespace of its own hides every other engine from this one; where the system
# gives none, the engine runs in the common namespace and the check below tells what went wrong.
set(started FALSE)
find_program(UNSHARE unshare)
if(UNSHARE)
    execute_process(COMMAND "${UNSHARE}" -rn ${engine_command}
        WORKING_DIRECTORY "${run_dir}" INPUT_FILE "${run_dir}/input.txt"
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(status EQUAL 0 AND out MATCHES "feature done=1")
        set(started TRUE)
    endif()
endif()
if(NOT started)
    execute_process(COMMAND ${engine_command}
        WORKING_DIRECTORY "${run_dir}" INPUT_FILE "${run_dir}/input.txt"
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
endif()

if(NOT EXISTS "${run_dir}/tavrik.lrn")
    if(EXISTS "${run_dir}/tavrik.log")
        file(READ "${run_dir}/tavrik.log" log)
    endif()
    if(log MATCHES "2 prog. run")
        message(FATAL_ERROR "The engine wrote no learn file: another tavrik engine is running on this "
            "machine, and an engine that sees another one does not save. This system gives the build no "
            "network namespace of its own (unshare -rn) to hide it. Stop the other engine and build again, "
            "or configure with -DTAVRIK_LEARN_FILE=OFF.")
    elseif(NOT out MATCHES "feature done=1")
        message(FATAL_ERROR "Could not run the engine to write its learn file (exit status ${status}): "
            "${err}\nA cross build needs CMAKE_CROSSCOMPILING_EMULATOR (see cmake/*.cmake); or configure "
            "with -DTAVRIK_LEARN_FILE=OFF.")
    else()
        message(FATAL_ERROR "The engine ran but wrote no learn file into ${run_dir}:\n${out}${err}")
    endif()
endif()

set(replace TRUE)
if(EXISTS "${OUTPUT}" AND EXISTS "${made}")
    file(SHA256 "${OUTPUT}" output_hash)
    file(SHA256 "${made}" made_hash)
    if(NOT output_hash STREQUAL made_hash)
        set(replace FALSE)
    endif()
elseif(EXISTS "${OUTPUT}")
    set(replace FALSE)
endif()
file(COPY_FILE "${run_dir}/tavrik.lrn" "${made}")
if(replace)
    file(COPY_FILE "${made}" "${OUTPUT}")
else()
    message(NOTICE "Kept ${OUTPUT}: it holds what the engine learned. Delete it and build again to start "
        "from the book.")
endif()
file(REMOVE_RECURSE "${run_dir}")

# 32-bit x86 build with Debian's i686 cross compiler (it coexists with the ARM cross compiler, which
# g++-multilib does not). Static linking lets the tests run without 32-bit system libraries; the
# emulator is used only where the kernel cannot run 32-bit programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(DEFINED ENV{TAVRIK_I386_EMULATOR})
    set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{TAVRIK_I386_EMULATOR})
endif()

# Cross-building the Windows program with Debian's mingw-w64 toolchains.
# QV_MINGW_ARCH picks the target: x86_64 (64-bit) or i686 (32-bit); the presets set it.
#
# The compilers of the posix thread model are used: GoogleTest needs std::mutex, which the
# win32 model of this GCC lacks. Everything is linked statically (the thread library
# included), so the executables need no DLL beside the system's. The Windows backend itself
# makes its threads with CreateThread.
set(QV_MINGW_ARCH "x86_64" CACHE STRING "x86_64 or i686")
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QV_MINGW_ARCH})
set(QV_MINGW_TRIPLE ${QV_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run.sh)

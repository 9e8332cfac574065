# Cross-building the Windows program with Debian's mingw-w64 toolchains.
# QV_MINGW_ARCH picks the target: x86_64 (64-bit) or i686 (32-bit); the presets set it.
#
# QV_MINGW_THREADS picks the compilers' thread model, one per build tree:
#   win32 - the shipped program. Its C++ runtime sits on the system's own threads and locks,
#           so no thread library is linked in: the static winpthread would bring imports
#           (SuspendThread, GetThreadContext, SetThreadContext) that virus scanners hold
#           against a small unsigned program. The backend itself makes its threads with
#           CreateThread and uses no std::thread or std::mutex, which this GCC's win32 model
#           lacks; such a tree builds the program only.
#   posix - the unit tests that run under Wine: GoogleTest and the audio tests need
#           std::mutex and std::thread, which only this model has in this GCC.
# Everything is linked statically, so the executables need no DLL beside the system's.
set(QV_MINGW_ARCH "x86_64" CACHE STRING "x86_64 or i686")
set(QV_MINGW_THREADS "win32" CACHE STRING "win32 (the shipped program) or posix (the Wine unit tests)")
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QV_MINGW_ARCH})
set(QV_MINGW_TRIPLE ${QV_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-${QV_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-${QV_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run.sh)

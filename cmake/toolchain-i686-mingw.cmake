# 32-bit Windows (i686) with Debian's MinGW-w64 compiler, POSIX thread model
# (the one whose libstdc++ has std::thread and whose libgomp links statically).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MORVEND_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVEND_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVEND_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVEND_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MORVEND_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the cross-built test executables through Wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MORVEND_WINE wine)
  if(MORVEND_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEND_WINE})
  endif()
endif()

# - M_PI and friends, as glibc gives them on the native build.
# - Doubles in SSE2 registers, not the x87 stack: every operation rounds to
#   double as on x86-64, so both builds take the same decisions on ties and
#   thresholds (x87's wider intermediates would not).
# - Windows promises callers only a 4-byte aligned stack (a host built with
#   another compiler calls in that way); functions that need 16 bytes for
#   SSE realign it themselves.
set(MORVEND_WINDOWS_FLAGS "-D_USE_MATH_DEFINES -msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${MORVEND_WINDOWS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${MORVEND_WINDOWS_FLAGS}")

# Every executable and module carries its runtimes (libstdc++, libgcc,
# winpthread, libgomp): nothing beside it but Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Cross-building the Windows (x64) program on Debian with mingw-w64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The POSIX-threads flavour of the compiler, so std::thread and std::mutex
# work; libstdc++, libgcc and winpthread are linked in statically, so the
# program needs nothing but the DLLs every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEZORAD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEZORAD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEZORAD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEZORAD_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VEZORAD_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEZORAD_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# -static takes the static form of every library the compiler adds itself
# (libstdc++, libgcc, libwinpthread); the Windows import libraries stay
# imports of the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Headers and libraries come from the mingw sysroot only, never from the
# build machine; programs (code generators) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VEZORAD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under wine on the build machine.
find_program(VEZORAD_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VEZORAD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEZORAD_WINE})
endif()

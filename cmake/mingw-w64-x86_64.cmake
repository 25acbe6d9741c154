# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The POSIX threads flavour of the compiler provides std::mutex on every GCC version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RANGELIB_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${RANGELIB_MINGW_TRIPLET}-g++-posix ${RANGELIB_MINGW_TRIPLET}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${RANGELIB_MINGW_TRIPLET}-gcc-posix ${RANGELIB_MINGW_TRIPLET}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${RANGELIB_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RANGELIB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Run the built programs under Wine where a step needs it (wine64 on Debian).
find_program(RANGELIB_WINE NAMES wine64 wine)
if(RANGELIB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RANGELIB_WINE})
endif()

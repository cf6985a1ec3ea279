# Cross-build for Windows x86-64 on Debian with MinGW-w64.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The -posix compilers are used: their C++ runtime has std::thread, std::mutex
# and friends. scripts/setup-windows.sh installs them and builds the static
# libraries this file points CMake at.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${ORVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${ORVIK_MINGW_TRIPLE}-windres)

# Where scripts/setup-windows.sh installs the MinGW builds of libpng, libjpeg
# and GoogleTest (outside the repository).
if(NOT ORVIK_MINGW_PREFIX)
    if(DEFINED ENV{ORVIK_MINGW_PREFIX} AND NOT "$ENV{ORVIK_MINGW_PREFIX}" STREQUAL "")
        set(ORVIK_MINGW_PREFIX "$ENV{ORVIK_MINGW_PREFIX}")
    else()
        set(ORVIK_MINGW_PREFIX "$ENV{HOME}/.cache/orvik-mingw")
    endif()
endif()
set(ORVIK_MINGW_PREFIX "${ORVIK_MINGW_PREFIX}" CACHE PATH "Prefix of the static MinGW libraries")
set(ORVIK_MINGW_SYSROOT "/usr/${ORVIK_MINGW_TRIPLE}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVIK_MINGW_PREFIX)

# Libraries, headers and CMake packages come from the MinGW tree and the
# prefix above only; programs (juceaide, ninja) from the build machine.
set(CMAKE_FIND_ROOT_PATH "${ORVIK_MINGW_SYSROOT}" "${ORVIK_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's CMake package is the build machine's (Debian's juce-modules-source):
# its module sources are plain source files and its juceaide runs natively.
if(NOT JUCE_DIR)
    set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH "JUCE's CMake package")
endif()

# Test programs run under Wine (ctest, GoogleTest's test discovery).
get_filename_component(_orvik_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_orvik_wine_run}")
unset(_orvik_wine_run)

# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads variant).
# The libraries come from TAMLO_WIN_DEPS, the prefix scripts/windows builds them into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMLO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMLO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMLO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMLO_MINGW_TRIPLE}-windres)

# try_compile projects read this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMLO_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${TAMLO_MINGW_TRIPLE} ${TAMLO_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

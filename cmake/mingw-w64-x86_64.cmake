# Cross-building the core and titlesmith-cli for 64-bit Windows with Debian's
# mingw-w64 (the POSIX-threads flavour: std::thread and std::mutex need it).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Libraries built for Windows (soxr, LAME) are looked for under
# TITLESMITH_WINDOWS_DEPS (scripts/install-windows-deps puts them there).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TITLESMITH_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TITLESMITH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TITLESMITH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TITLESMITH_MINGW_TRIPLET}-windres)

# The programs carry the compiler's own runtime (libstdc++, libgcc,
# winpthread) inside them, so that nothing but the system's DLLs (and LAME,
# loaded at run time) has to lie beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(TITLESMITH_WINDOWS_DEPS "" CACHE PATH "Prefix of the libraries built for Windows (soxr, LAME)")
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TITLESMITH_MINGW_TRIPLET})
if(TITLESMITH_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TITLESMITH_WINDOWS_DEPS})
  # pkg-config reads the Windows prefix only, never the machine's own .pc files.
  set(ENV{PKG_CONFIG_LIBDIR} ${TITLESMITH_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
# Qt for Windows (scripts/build-windows-qt links it as PREFIX/qt), found
# like the other libraries; its tools (moc, rcc) are the host's Qt of the
# same version.
if(TITLESMITH_WINDOWS_DEPS AND EXISTS ${TITLESMITH_WINDOWS_DEPS}/qt/lib/cmake/Qt6/Qt6Config.cmake)
  set(TITLESMITH_WINDOWS_QT_FOUND ON)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TITLESMITH_WINDOWS_DEPS}/qt)
  set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the Windows build runs")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host's Qt's CMake packages")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

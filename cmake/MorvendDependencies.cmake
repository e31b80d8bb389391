# Configure-time checks for what the build needs from Debian. A missing
# dependency stops the configure step with the package that provides it,
# instead of failing in the middle of the build.

# Stops with a message naming `what`, the Debian `package` and the
# install-deps.sh call that installs it.
function(morvend_missing what package script_arguments)
  set(script "scripts/install-deps.sh")
  if(script_arguments)
    string(APPEND script " ${script_arguments}")
  endif()
  message(FATAL_ERROR
    "${what} not found. Install Debian's ${package}, or run ${script}, "
    "which installs everything the build needs.")
endfunction()

# OpenMP for the two parallel loops. Debian's compilers carry the runtime:
# g++ (libgomp, with omp.h in libgcc-N-dev), and the MinGW compiler its
# static libgomp.a.
macro(morvend_require_openmp)
  if(MINGW)
    set(_morvend_compiler_package "g++-mingw-w64-i686-posix")
    set(_morvend_script_arguments "windows")
  else()
    set(_morvend_compiler_package "g++")
    set(_morvend_script_arguments "")
  endif()
  find_package(OpenMP COMPONENTS CXX)
  if(NOT OpenMP_CXX_FOUND)
    morvend_missing("OpenMP for C++ (${CMAKE_CXX_COMPILER})" ${_morvend_compiler_package}
                    "${_morvend_script_arguments}")
  endif()
  if(MINGW)
    # FindOpenMP links the import library of libgomp-1.dll; the modules carry
    # the runtime themselves, so take its archive (winpthread follows as the
    # archive too, because every MinGW link is -static).
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
                    OUTPUT_VARIABLE MORVEND_STATIC_GOMP OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${MORVEND_STATIC_GOMP}" OR NOT EXISTS "${MORVEND_STATIC_GOMP}")
      morvend_missing("The static OpenMP runtime (libgomp.a) of ${CMAKE_CXX_COMPILER}"
                      ${_morvend_compiler_package} windows)
    endif()
    set_property(TARGET OpenMP::OpenMP_CXX PROPERTY INTERFACE_LINK_LIBRARIES "${MORVEND_STATIC_GOMP}")
  endif()
endmacro()

# stb's image reader and writer, for the command-line tool.
function(morvend_require_stb)
  find_path(MORVEND_STB_INCLUDE_DIR stb/stb_image.h)
  if(NOT MORVEND_STB_INCLUDE_DIR)
    unset(MORVEND_STB_INCLUDE_DIR CACHE)
    morvend_missing("stb (stb/stb_image.h, for the morvend tool)" libstb-dev "")
  endif()
endfunction()

# GoogleTest: the installed library for the native build, its sources for
# the cross build (tests/ compiles them with the cross compiler).
function(morvend_require_gtest)
  if(CMAKE_CROSSCOMPILING)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
      morvend_missing("GoogleTest's sources (/usr/src/googletest)" googletest "windows")
    endif()
  else()
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
      morvend_missing("GoogleTest" libgtest-dev "")
    endif()
  endif()
endfunction()

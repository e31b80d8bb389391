# Configures the project in scratch folders with one dependency hidden at a
# time; each must stop at configure time, naming the Debian package and
# scripts/install-deps.sh.
cmake_minimum_required(VERSION 3.20)

# expect_stop(NAME PACKAGE_PATTERN configure arguments that hide it...)
function(expect_stop name package)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${name} -G ${GENERATOR} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " message "${out}")
  if(rc EQUAL 0 OR NOT message MATCHES "${package}" OR NOT message MATCHES "scripts/install-deps\\.sh")
    message(FATAL_ERROR "${name} hidden: configure gave ${rc} and said:\n${out}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/fresh_work_dir.cmake)
expect_stop(OpenMP "Debian's g\\+\\+" -DCMAKE_DISABLE_FIND_PACKAGE_OpenMP=ON)
expect_stop(stb "Debian's libstb-dev" -DCMAKE_IGNORE_PATH=/usr/include -DMORVEND_BUILD_TESTS=OFF)
expect_stop(GoogleTest "Debian's libgtest-dev" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DMORVEND_BUILD_TOOLS=OFF)

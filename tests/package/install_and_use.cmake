# Installs the build BUILD_DIR into WORK_DIR/prefix, checks what landed
# there, builds the installed examples (EXAMPLE_DIR) against it through
# find_package alone and runs them (through EMULATOR for a cross build); with
# TOOL, runs the installed tool; then makes the release archive and checks
# its contents.
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_same what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}:\n  got      ${actual}\n  expected ${expected}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
include(${CMAKE_CURRENT_LIST_DIR}/fresh_work_dir.cmake)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB modules RELATIVE ${prefix}/${MODULE_DIR} ${prefix}/${MODULE_DIR}/*)
list(SORT modules)
expect_same("installed module folder" "${modules}" "Morvend.dll;Strevolin.dll;Zembor_MorvendEdge.dll")
foreach(file ${NOTES} include/morvend.h lib/cmake/Morvend/MorvendConfig.cmake lib/cmake/Morvend/MorvendConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The example, as a project of its own. A cross build finds the package
# through Morvend_DIR: the toolchain confines package searches to its sysroot.
set(example ${WORK_DIR}/example)
set(configure -S ${prefix}/${EXAMPLE_DIR} -B ${example} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "-DCMAKE_CXX_FLAGS=${CONSUMER_FLAGS}")
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DMorvend_DIR=${prefix}/lib/cmake/Morvend)
else()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix})
endif()
run(${CMAKE_COMMAND} ${configure})
run(${CMAKE_COMMAND} --build ${example})
file(GLOB program ${example}/trace_one_stroke ${example}/trace_one_stroke.exe)
run(${EMULATOR} ${program})
if(NOT output MATCHES "morvend.h ${VERSION}\n" OR NOT output MATCHES "Alg_Smear: 0, [0-9]+ chain points")
  message(FATAL_ERROR "the example's output:\n${output}")
endif()
# A whole outline in four strokes, closed; a leak fails it in the sanitizer build.
file(GLOB program ${example}/trace_outline ${example}/trace_outline.exe)
run(${EMULATOR} ${program})
if(NOT output MATCHES "stroke 4: 0, [0-9]+ chain points\noutline: [0-9]+ segments, closed\n")
  message(FATAL_ERROR "the outline example's output:\n${output}")
endif()
if(NOT EXISTS "${prefix}/${MODULE_DIR}/Recording Info.dat")
  message(FATAL_ERROR "no stroke record beside the installed Morvend.dll")
endif()

if(TOOL)
  run(${prefix}/bin/morvend --version)
  expect_same("morvend --version" "${output}" "morvend ${VERSION}\n")
  # The installed tool finds the installed modules by itself.
  run(${prefix}/bin/morvend ${SOURCE_DIR}/samples/sample.png --stroke 150,212,175,150 --json ${WORK_DIR}/tool.json)
  # With no arguments it traces the sample installed beside it.
  execute_process(COMMAND ${prefix}/bin/morvend WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "traced ${prefix}/share/morvend/sample.png"
     OR NOT EXISTS ${WORK_DIR}/morvend-sample-output/sample.svg)
    message(FATAL_ERROR "the installed morvend on its sample gave ${rc}:\n${out}")
  endif()
endif()

# The release archive: the module folder, the header and the loading notes.
run(${CMAKE_CPACK_COMMAND} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/cpack)
file(GLOB archive ${WORK_DIR}/cpack/*.zip)
run(${CMAKE_COMMAND} -E tar tf ${archive})
string(REGEX REPLACE "\n$" "" entries "${output}")
string(REPLACE "\n" ";" entries "${entries}")
list(FILTER entries EXCLUDE REGEX "/$")
# Everything in one folder named after the archive.
get_filename_component(top ${archive} NAME_WLE)
string(REPLACE "." "\\." top_pattern ${top})
list(TRANSFORM entries REPLACE "^${top_pattern}/" "")
list(SORT entries)
set(expected ${NOTES} include/morvend.h ${MODULE_DIR}/Morvend.dll ${MODULE_DIR}/Strevolin.dll
    ${MODULE_DIR}/Zembor_MorvendEdge.dll)
list(SORT expected)
expect_same("release archive ${archive}" "${entries}" "${expected}")

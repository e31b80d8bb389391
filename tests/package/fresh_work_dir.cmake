# Empties WORK_DIR for a test script; it must be a folder of the build tree
# BUILD_DIR, so that a wrong argument cannot remove anything else.
string(FIND "${WORK_DIR}" "${BUILD_DIR}/" at)
if(NOT BUILD_DIR OR NOT at EQUAL 0)
  message(FATAL_ERROR "WORK_DIR (${WORK_DIR}) must lie inside BUILD_DIR (${BUILD_DIR})")
endif()
file(REMOVE_RECURSE ${WORK_DIR})

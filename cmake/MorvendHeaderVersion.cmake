# The public header carries the version as MORVEND_VERSION_MAJOR, _MINOR and
# _PATCH for hosts that compile against it; it must say what project() says.
function(morvend_check_header_version header)
  file(STRINGS ${header} lines REGEX "^#define MORVEND_VERSION_(MAJOR|MINOR|PATCH) ")
  foreach(part MAJOR MINOR PATCH)
    set(value "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#define MORVEND_VERSION_${part} +([0-9]+)$")
        set(value ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(NOT value STREQUAL "${PROJECT_VERSION_${part}}")
      message(FATAL_ERROR "${header}: MORVEND_VERSION_${part} is '${value}', "
                          "but the project's version is ${PROJECT_VERSION}")
    endif()
  endforeach()
endfunction()

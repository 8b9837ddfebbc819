# The release that is being packaged, read from the Debian changelog: its newest entry must
# carry the project's version, and its date is the release date in the metainfo and the
# manual page. Sets VELMORA_RELEASE_DATE (YYYY-MM-DD).
set(_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})

file(STRINGS ${_changelog} _newest_entry LIMIT_COUNT 1)
string(REPLACE "." "\\." _version_pattern "${PROJECT_VERSION}")
if(NOT _newest_entry MATCHES "^velmora \\(${_version_pattern}\\) ")
  message(FATAL_ERROR "native/packaging/changelog: the newest entry must be for version "
                      "${PROJECT_VERSION}, found: ${_newest_entry}")
endif()

# The newest entry's trailer, e.g. " -- name <address>  Mon, 14 Dec 2026 12:00:00 +0000".
file(STRINGS ${_changelog} _newest_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _newest_trailer MATCHES ", +([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "native/packaging/changelog: no RFC 2822 date in: ${_newest_trailer}")
endif()
set(_day ${CMAKE_MATCH_1})
set(_year ${CMAKE_MATCH_3})
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months ${CMAKE_MATCH_2} _month_index)
if(_month_index LESS 0)
  message(FATAL_ERROR "native/packaging/changelog: unknown month in: ${_newest_trailer}")
endif()
math(EXPR _month "${_month_index} + 1")
foreach(_part _month _day)
  string(LENGTH "${${_part}}" _length)
  if(_length EQUAL 1)
    set(${_part} "0${${_part}}")
  endif()
endforeach()
set(VELMORA_RELEASE_DATE "${_year}-${_month}-${_day}")

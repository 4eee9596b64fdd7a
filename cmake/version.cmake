# The program's version, read from the one place the code reads it (src/core/version.h), so that
# the build and the program never disagree. Sets QF_VERSION ("0.18.4") and QF_BUILD (1804).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../src/core/version.h qf_version_line REGEX "kVersion = \"[0-9.]+\"")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../src/core/version.h qf_build_line REGEX "kBuild = [0-9]+")
string(REGEX REPLACE ".*kVersion = \"([0-9.]+)\".*" "\\1" QF_VERSION "${qf_version_line}")
string(REGEX REPLACE ".*kBuild = ([0-9]+).*" "\\1" QF_BUILD "${qf_build_line}")
if(NOT QF_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$" OR NOT QF_BUILD MATCHES "^[0-9]+$")
  message(FATAL_ERROR "src/core/version.h: kVersion or kBuild cannot be read")
endif()

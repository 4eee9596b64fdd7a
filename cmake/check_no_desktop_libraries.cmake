# cmake -DPROGRAM=<file> -P check_no_desktop_libraries.cmake
# Fails when the program loads a library of the desktop or HTTPS backends (X11, Tesseract,
# Leptonica, libcurl), listing what ldd found.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${status})")
endif()
string(REGEX MATCHALL "lib(X11|Xext|Xtst|XRes|Xi|xcb|tesseract|lept|curl)[^ ]*" found "${libraries}")
if(found)
  message(FATAL_ERROR "${PROGRAM} loads desktop libraries: ${found}\n${libraries}")
endif()
message(STATUS "${PROGRAM} loads no desktop library")

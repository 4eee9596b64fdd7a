qf_add_test(test_platform_basics LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paths_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/data_protection_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/named_mutex_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/named_event_test.cpp
  LIBS qf_platform_base)

# A program linked only to the platform base loads no X11, Tesseract or libcurl.
add_executable(platform_base_only ${CMAKE_CURRENT_LIST_DIR}/base_only_program.cpp)
target_link_libraries(platform_base_only PRIVATE qf_platform_base)
add_test(NAME PlatformBase.LoadsNoDesktopLibrary
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:platform_base_only>
                 -P ${CMAKE_SOURCE_DIR}/cmake/check_no_desktop_libraries.cmake)
set_tests_properties(PlatformBase.LoadsNoDesktopLibrary PROPERTIES LABELS unit)

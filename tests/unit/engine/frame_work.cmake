# The work of an active engine iteration (result dialog, capture, recognition, control decision and
# actions) through the real run loop: with scripted recognisers and controllers on the fake
# platform, and with the real engine objects on painted frames; and its small parts (hook wait,
# performance period, status text, the age the frame age does not see).
qf_add_test(test_engine_frame LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_work_scenario_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/frame_work_painted_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/frame_work_parts_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/unseen_age_test.cpp
  LIBS qf_engine qf_app qf_reports qf_scene_reel qf_scene qf_test_support)
target_include_directories(test_engine_frame PRIVATE ${CMAKE_SOURCE_DIR}/tools)
# The engine vision and the dialog detector load their templates from <build>/assets.
add_dependencies(test_engine_frame generated_assets)

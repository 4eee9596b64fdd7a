# The inventory vision on painted inventories, and the bag transfer's timeline with input fakes.
qf_add_test(test_bag_transfer LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/inventory_vision_test.cpp ${CMAKE_CURRENT_LIST_DIR}/bag_transfer_test.cpp
  LIBS qf_tasks qf_scene qf_test_support qf_vision qf_platform_desktop qf_core)
target_include_directories(test_bag_transfer PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
add_dependencies(test_bag_transfer generated_assets)
# Real Tesseract on the painted weight readouts, and qf-probe's inventory command.
qf_add_test(test_bag_transfer_ocr LABELS unit slow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/inventory_weight_ocr_test.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_inventory.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_frames.cpp
  LIBS qf_tasks qf_scene qf_test_support qf_vision qf_platform_desktop qf_core)
target_include_directories(test_bag_transfer_ocr PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit ${CMAKE_SOURCE_DIR}/tools)
add_dependencies(test_bag_transfer_ocr generated_assets)

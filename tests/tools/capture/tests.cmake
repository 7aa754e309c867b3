# kinode-capture run as a program against the suit simulator on pseudo-terminals; its files are
# read back with the library's raw-file reader and Assimp.
tk_add_test_folder(test_tools_capture ${CMAKE_CURRENT_LIST_DIR} MAIN core assimp::assimp tk_kmcp
  tk_test_support)
if(TARGET test_tools_capture)
  tk_use_suitsim(test_tools_capture)
  add_dependencies(test_tools_capture kinode-capture)
  target_compile_definitions(test_tools_capture PRIVATE
    TK_CAPTURE_PROGRAM="$<TARGET_FILE:kinode-capture>")
  target_include_directories(test_tools_capture PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
endif()

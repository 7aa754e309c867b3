# kinode-export run as a program on a recording of two simulated suits: every available format
# read back (Assimp for BVH and FBX, parsed for the text formats), and its exit codes.
tk_add_test_folder(test_tools_export ${CMAKE_CURRENT_LIST_DIR} MAIN core assimp::assimp
  tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers tk_export_test_fixtures)
if(TARGET test_tools_export)
  add_dependencies(test_tools_export kinode-export)
  target_compile_definitions(test_tools_export PRIVATE
    TK_EXPORT_PROGRAM="$<TARGET_FILE:kinode-export>")
endif()

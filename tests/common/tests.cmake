# Tests of the code shared across the deliverables.
tk_add_test_folder(test_common_appcomm ${CMAKE_CURRENT_LIST_DIR}/appcomm MAIN core
  tk_app_comm tk_app_comm_msg Qt5::Network Qt5::Test)
if(TARGET test_common_appcomm)
  add_dependencies(test_common_appcomm tk_app_companion)
  target_compile_definitions(test_common_appcomm PRIVATE
    TK_APP_COMPANION="$<TARGET_FILE:tk_app_companion>")
endif()
tk_add_test_folder(test_common_commora ${CMAKE_CURRENT_LIST_DIR}/commora Commora tk_test_files)
# The BVH text parser, fed hierarchies and value records in pieces, in any locale.
tk_add_test_folder(test_common_bvh_text ${CMAKE_CURRENT_LIST_DIR}/bvh_text tk_bvh_text
  tk_test_files)

# The model views, with the model templates of the application's compiled-in resource trees.
tk_add_test_folder(test_common_modelview ${CMAKE_CURRENT_LIST_DIR}/modelview MAIN widgets
  tk_modelview tk_app_base Qt5::Test)

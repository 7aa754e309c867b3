# The 3D view's picture tool, on a display of its own.
tk_add_test_folder(test_tools_view3d_shot ${CMAKE_CURRENT_LIST_DIR} MAIN gl tk_view3d_shot)

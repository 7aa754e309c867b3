# The command line shared by the 3D view's tools (the help text needs a QCoreApplication).
tk_add_test_folder(test_tools_view_tool_options ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_view_tool_options)

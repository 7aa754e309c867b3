# The data-sender loop-back tool: its frame cutter, and a serve and a watch talking to each other.
tk_add_test_folder(test_tools_datasender_loopback ${CMAKE_CURRENT_LIST_DIR}
  tk_datasender_loopback tk_datasender_test_support)
tk_use_suitsim(test_tools_datasender_loopback)

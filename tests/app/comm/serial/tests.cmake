# The serial transport on the suit simulator's pseudo-terminals, never on the machine's own ports.
tk_add_test_folder(test_app_comm_serial ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_comm_serial)
tk_use_suitsim(test_app_comm_serial)

# The I/O thread and its task queue, with a fake delegate and a clock the tests move.
tk_add_test_folder(test_app_comm_io ${CMAKE_CURRENT_LIST_DIR} tk_comm_io)

# The I/O thread hammered by several posting threads (also run under ThreadSanitizer).
tk_add_test_folder(test_app_comm_io_threads ${CMAKE_CURRENT_LIST_DIR} THREADS tk_comm_io)

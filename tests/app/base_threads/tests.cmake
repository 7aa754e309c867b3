# The application's log hammered from several threads (also under ThreadSanitizer).
tk_add_test_folder(test_app_base_threads ${CMAKE_CURRENT_LIST_DIR} THREADS tk_app_base)

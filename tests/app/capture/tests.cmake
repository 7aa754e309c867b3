# Tests of the capture workflow; they run under the application host's entry point.
tk_add_test_folder(test_app_capture ${CMAKE_CURRENT_LIST_DIR} MAIN tk_host_test_main tk_capture Qt5::Test)

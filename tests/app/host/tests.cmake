# Tests of the application host.
tk_add_test_folder(test_app_host_tables ${CMAKE_CURRENT_LIST_DIR}/tables tk_host_tables CkLib Qt5::Gui)

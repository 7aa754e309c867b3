# Finding suits on serial ports: the port watcher over lists the tests give it.
tk_add_test_folder(test_app_comm_discovery ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_comm_discovery)

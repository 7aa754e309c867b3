# The equipments manager without devices: the process-wide instance and the raw-export pair's
# forwarding to the provider the solver layer installs. Nothing here lists or opens a port.
tk_add_test_folder(test_app_comm_manager ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_comm_manager)

# The equipments manager over simulated hubs on pseudo-terminals: modes, listeners, the extra
# ports of the settings, and a hub's stream pushed into the solver library. Its settings live in
# a folder of the test's own.
tk_add_test_folder(test_app_comm_manager_device ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_comm_manager CkLib Qt5::Test)
if(TARGET test_app_comm_manager_device)
  tk_use_suitsim(test_app_comm_manager_device)
  target_include_directories(test_app_comm_manager_device PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/comm/discovery_device
    ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests)
endif()

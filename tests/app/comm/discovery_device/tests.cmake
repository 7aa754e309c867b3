# Finding suits on the suit simulator's pseudo-terminals: the family probe, the serial-port
# manager's probes, announcements and removals. The port lists are the tests' own.
tk_add_test_folder(test_app_comm_discovery_device ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_comm_discovery Qt5::Test)
if(TARGET test_app_comm_discovery_device)
  tk_use_suitsim(test_app_comm_discovery_device)
  target_include_directories(test_app_comm_discovery_device PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests)
endif()

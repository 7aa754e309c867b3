# Hubs over UDP on loopback: the PC side on 127.0.0.2, simulated hubs (and the tests' own sockets)
# on 127.0.0.3 and up, a free port per test. Recognition, equipment, streaming, the address
# statuses, the stop at the end, serial and network equipments together, a firmware update.
tk_add_test_folder(test_app_comm_network_device ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_comm_manager tk_comm_network Qt5::Test Qt5::Network)
if(TARGET test_app_comm_network_device)
  tk_use_suitsim(test_app_comm_network_device)
  target_include_directories(test_app_comm_network_device PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/comm/discovery_device
    ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests)
endif()

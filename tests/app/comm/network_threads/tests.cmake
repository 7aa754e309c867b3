# Several simulated hubs over UDP streaming into one dispatcher while other threads read their
# helpers, and local-socket pairs written, read and closed from two threads (also run under
# ThreadSanitizer).
tk_add_test_folder(test_app_comm_network_threads ${CMAKE_CURRENT_LIST_DIR} THREADS MAIN core
  tk_comm_manager tk_comm_network Qt5::Test Qt5::Network)
if(TARGET test_app_comm_network_threads)
  tk_use_suitsim(test_app_comm_network_threads)
  target_include_directories(test_app_comm_network_threads PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/comm/network_device
    ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests)
endif()

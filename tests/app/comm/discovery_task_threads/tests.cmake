# The serial-port manager's probe tasks run side by side on several simulated devices' ports, as
# the thread pool runs them (also run under ThreadSanitizer).
tk_add_test_folder(test_app_comm_discovery_task_threads ${CMAKE_CURRENT_LIST_DIR} THREADS MAIN core
  tk_comm_discovery)
if(TARGET test_app_comm_discovery_task_threads)
  tk_use_suitsim(test_app_comm_discovery_task_threads)
  target_include_directories(test_app_comm_discovery_task_threads PRIVATE
    ${PROJECT_SOURCE_DIR}/app/comm/discovery/src ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests)
endif()

# Family probes running side by side on several threads, each over its own scripted transport, as
# the thread pool runs them.
tk_add_test_folder(test_app_comm_discovery_threads ${CMAKE_CURRENT_LIST_DIR} THREADS
  tk_comm_discovery tk_packet_encoder)
if(TARGET test_app_comm_discovery_threads)
  target_include_directories(test_app_comm_discovery_threads PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../protocol)
endif()

# The network side without a network: local-socket pairs and their server, the recognition of hubs
# by their first datagrams with its caps, and the local-address rules of the dispatcher.
tk_add_test_folder(test_app_comm_network ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_comm_network
  tk_app_base)
if(TARGET test_app_comm_network)
  target_include_directories(test_app_comm_network PRIVATE
    ${PROJECT_SOURCE_DIR}/app/comm/network/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_app_comm_network PRIVATE tk_kmcp tk_packet_encoder)
endif()

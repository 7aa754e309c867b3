# Finding suits on serial ports: the port watcher over lists the tests give it, the identity
# exchange over scripted transports with their own clocks.
tk_add_test_folder(test_app_comm_discovery ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_comm_discovery
  tk_packet_encoder)
if(TARGET test_app_comm_discovery)
  target_include_directories(test_app_comm_discovery PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../protocol)
endif()

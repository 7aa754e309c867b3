# The equipment objects and their helpers over transports the tests control: results on the
# owning thread, failed opens, dead devices, operations refused at once, network addresses.
tk_add_test_folder(test_app_comm_equipment ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_comm_equipment
  tk_packet_encoder Qt5::Test)
if(TARGET test_app_comm_equipment)
  target_include_directories(test_app_comm_equipment PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../protocol)
endif()

# The equipment's frame listener and the helpers' synchronous reads hammered from several threads
# (also run under ThreadSanitizer).
tk_add_test_folder(test_app_comm_equipment_threads ${CMAKE_CURRENT_LIST_DIR} THREADS MAIN core
  tk_comm_equipment tk_packet_encoder Qt5::Test)
if(TARGET test_app_comm_equipment_threads)
  target_include_directories(test_app_comm_equipment_threads PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../equipment ${CMAKE_CURRENT_LIST_DIR}/../protocol)
endif()

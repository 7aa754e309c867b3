# The family protocols over the serial transport, talking to the suit simulator's receiver and
# hub on pseudo-terminals.
tk_add_test_folder(test_app_comm_protocol_device ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_comm_protocol tk_comm_serial)
if(TARGET test_app_comm_protocol_device)
  tk_use_suitsim(test_app_comm_protocol_device)
  target_include_directories(test_app_comm_protocol_device PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
endif()

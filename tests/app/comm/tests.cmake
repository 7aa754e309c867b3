# The KMCP codec, checked against frames the tests make, the packet encoder's frames, the suit
# simulator's and the solver library's own reading of them.
tk_add_test_folder(test_app_comm ${CMAKE_CURRENT_LIST_DIR}/kmcp tk_kmcp ck_api
  tk_packet_encoder tk_test_support)
if(TARGET test_app_comm)
  target_include_directories(test_app_comm PRIVATE ${PROJECT_SOURCE_DIR}/app/comm/kmcp/src)
  tk_use_suitsim(test_app_comm)
endif()
# The reception statistics counted on one thread and read on others.
tk_add_test_folder(test_app_comm_threads ${CMAKE_CURRENT_LIST_DIR}/kmcp_threads THREADS tk_kmcp)

# The Drivara protocol's state read and its motion switches flipped from another thread while
# the I/O thread connects and collects (also run under ThreadSanitizer).
tk_add_test_folder(test_app_comm_protocol_threads ${CMAKE_CURRENT_LIST_DIR} THREADS
  tk_comm_protocol tk_packet_encoder)
if(TARGET test_app_comm_protocol_threads)
  target_include_directories(test_app_comm_protocol_threads PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../protocol)
endif()

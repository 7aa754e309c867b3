# The protocols over a scripted device on a clock the tests move, and the posture resampler on
# synthetic frames.
tk_add_test_folder(test_app_comm_protocol ${CMAKE_CURRENT_LIST_DIR} tk_comm_protocol
  tk_packet_encoder)

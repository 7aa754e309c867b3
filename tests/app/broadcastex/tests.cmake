# Live data output.
#
# codec/      the frame encoders, the plug-message schema and its framing, request reading with
#             hostile input (pure functions, no sockets)
# channels/   the broadcaster, its pipes and the AdvBvh channel on loopback, over the real library
# dataserver/ the data server's command table and data pipe on loopback
# pages/      the pages "Broadcasting" and "Data Server", offscreen
# support/    the rig over the real library and the frames that several folders use
# threads/    frames from several solving threads while the GUI thread applies settings and adds
#             and removes actors (in the sanitized tree)
tk_add_test_folder(test_app_broadcast_codec ${CMAKE_CURRENT_LIST_DIR}/codec MAIN core
  tk_broadcast tk_cklib_double)
tk_add_test_folder(test_app_broadcast_channels ${CMAKE_CURRENT_LIST_DIR}/channels MAIN core
  tk_broadcast tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Test)
tk_add_test_folder(test_app_broadcast_dataserver ${CMAKE_CURRENT_LIST_DIR}/dataserver MAIN core
  tk_data_server tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Network
  Qt5::Test)
tk_add_test_folder(test_app_broadcast_pages ${CMAKE_CURRENT_LIST_DIR}/pages MAIN widgets
  tk_output_modules tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Test)
# The broadcaster's hammer runs in the sanitized tree only for now: under ThreadSanitizer it reports
# the hand-off of Qt's blocking queued connections, whose locks the sanitizer does not see.
tk_add_test_folder(test_app_broadcast_threads ${CMAKE_CURRENT_LIST_DIR}/threads MAIN core
  tk_broadcast tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers)
# The rig and the frames the folders share.
foreach(program test_app_broadcast_codec test_app_broadcast_channels test_app_broadcast_threads)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
  endif()
endforeach()
if(TARGET test_app_broadcast_codec)
  target_compile_definitions(test_app_broadcast_codec PRIVATE
    TK_PLUG_PROTO_DIR="${PROJECT_SOURCE_DIR}/app/broadcastex/proto")
endif()

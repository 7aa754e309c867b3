# KinodeDataSender: its classes through the static library, its C interface through the shared
# library (with a C program and a check of the export table), and its threads hammered under
# ThreadSanitizer.
add_library(tk_datasender_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/loopback.cpp)
target_include_directories(tk_datasender_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
# The send loop is the library's own; everything a client says on the wire is the tests'.
target_link_libraries(tk_datasender_test_support PUBLIC Threads::Threads PRIVATE bds_internal tk_options)

tk_add_test_folder(test_datasender ${CMAKE_CURRENT_LIST_DIR}/internal
  bds_internal tk_datasender_test_support)
tk_add_test_folder(test_datasender_api ${CMAKE_CURRENT_LIST_DIR}/api
  KinodeDataSender tk_datasender_test_support)
tk_add_test_folder(test_datasender_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  bds_internal tk_datasender_test_support)

if(NOT TK_TSAN)
  add_executable(datasender_c_client ${CMAKE_CURRENT_LIST_DIR}/c_client/c_client.c)
  target_link_libraries(datasender_c_client PRIVATE KinodeDataSender tk_options)
  add_test(NAME datasender_c_client COMMAND datasender_c_client)
  # The shared library exports the nine BDS functions and nothing else.
  set(datasender_exports BDSAddUDPClient BDSClosePipe BDSClosePipeAll BDSCreateCmdPipe
    BDSCreateDataPipe BDSCreateUDPDataPipe BDSRegisterCmdCallback BDSRemoveUDPClient BDSSendData)
  add_test(NAME datasender_exports
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:KinodeDataSender>
            "-DEXPECTED=${datasender_exports}" -P ${CMAKE_CURRENT_LIST_DIR}/../check_exports.cmake)
  set_tests_properties(datasender_c_client datasender_exports PROPERTIES TIMEOUT 120)
endif()

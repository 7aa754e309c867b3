# fieldcal: the numerical core, the C interface, a C program against the header and the exports.
tk_add_test_folder(test_fieldcal ${CMAKE_CURRENT_LIST_DIR} fieldcal fieldcal_core tk_fieldcal_synth)

if(NOT TK_TSAN)
  add_executable(test_fieldcal_c_client ${CMAKE_CURRENT_LIST_DIR}/c_client/c_client.c)
  set_target_properties(test_fieldcal_c_client PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
    C_EXTENSIONS OFF)
  target_link_libraries(test_fieldcal_c_client PRIVATE fieldcal tk_options m)
  add_test(NAME test_fieldcal_c_client COMMAND test_fieldcal_c_client)

  add_test(NAME test_fieldcal_exports COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
    -DLIBRARY=$<TARGET_FILE:fieldcal> "-DEXPECTED=field_cal;get_lib_ver_info"
    -P ${CMAKE_CURRENT_LIST_DIR}/../check_exports.cmake)
  set_tests_properties(test_fieldcal_c_client test_fieldcal_exports PROPERTIES TIMEOUT 120)
endif()

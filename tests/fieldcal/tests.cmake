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

# The same tests built as a release build builds the library: optimised, without assertions or
# sanitizers. The fit must give the same answers however the compiler arranges its arithmetic.
if(NOT TK_TSAN)
  file(GLOB fieldcal_release_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp
    ${PROJECT_SOURCE_DIR}/fieldcal/core/*.cpp)
  add_executable(test_fieldcal_release ${fieldcal_release_sources}
    ${PROJECT_SOURCE_DIR}/fieldcal/api/fieldcal_api.cpp
    ${PROJECT_SOURCE_DIR}/tools/fieldcal_fit/synthetic_field.cpp)
  target_include_directories(test_fieldcal_release PRIVATE ${PROJECT_SOURCE_DIR}/fieldcal/include
    ${PROJECT_SOURCE_DIR}/fieldcal ${PROJECT_SOURCE_DIR}/tools)
  target_compile_options(test_fieldcal_release PRIVATE -O3 -DNDEBUG -fno-math-errno
    -fno-sanitize=all)
  target_link_options(test_fieldcal_release PRIVATE -fno-sanitize=all)
  target_link_libraries(test_fieldcal_release PRIVATE GTest::gtest_main Eigen3::Eigen tk_options)
  add_test(NAME test_fieldcal_release COMMAND test_fieldcal_release)
  set_tests_properties(test_fieldcal_release PROPERTIES TIMEOUT 120)
endif()

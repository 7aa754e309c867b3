# The Tamber helper's synchronous reads made from several threads while its tasks rebuild what
# they read, on the simulated hub (also run under ThreadSanitizer).
tk_add_test_folder(test_app_comm_tamber_threads ${CMAKE_CURRENT_LIST_DIR} THREADS MAIN core
  tk_comm_equipment Qt5::Test)
if(TARGET test_app_comm_tamber_threads)
  tk_use_suitsim(test_app_comm_tamber_threads)
  target_include_directories(test_app_comm_tamber_threads PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../equipment ${CMAKE_CURRENT_LIST_DIR}/../equipment_device
    ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
endif()

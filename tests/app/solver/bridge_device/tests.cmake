# The device bridge on simulated hubs over pseudo-terminals, streaming into the real library.
tk_add_test_folder(test_app_solver_bridge_device ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_app_solver_bridge tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Test)
if(TARGET test_app_solver_bridge_device)
  tk_use_suitsim(test_app_solver_bridge_device)
  target_include_directories(test_app_solver_bridge_device PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/solver/bridge ${PROJECT_SOURCE_DIR}/tests/app/comm/discovery_device
    ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests)
endif()

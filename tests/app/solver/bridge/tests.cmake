# The device bridge against the real library: equipment that the tests stand in for, results
# and frames handed to the bridge as an equipment would hand them.
tk_add_test_folder(test_app_solver_bridge ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_app_solver_bridge tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers)

# Frames pushed through the bridge on several threads while actors are created and destroyed.
tk_add_test_folder(test_app_solver_bridge_threads ${CMAKE_CURRENT_LIST_DIR} THREADS
  tk_app_solver_bridge tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers)
if(TARGET test_app_solver_bridge_threads)
  target_include_directories(test_app_solver_bridge_threads PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/solver/bridge)
endif()

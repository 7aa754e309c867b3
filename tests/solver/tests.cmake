# The solver library's unit tests, one program per layer, each linking its own layer (the shared
# fixtures of tk_test_support reach across them), and the C interface's tests.
tk_add_test_folder(test_solver_base ${CMAKE_CURRENT_LIST_DIR}/base ck_base tk_test_support)
tk_add_test_folder(test_solver_input ${CMAKE_CURRENT_LIST_DIR}/input ck_input tk_test_support)
tk_add_test_folder(test_solver_solving ${CMAKE_CURRENT_LIST_DIR}/solving ck_solving tk_test_support)
if(TARGET test_solver_solving)
  # The filter's kernel templates are checked packet type by packet type.
  target_include_directories(test_solver_solving PRIVATE ${PROJECT_SOURCE_DIR}/solver/solving/src)
endif()
tk_add_test_folder(test_solver_output ${CMAKE_CURRENT_LIST_DIR}/output ck_output tk_test_support
  assimp::assimp)
tk_add_test_folder(test_solver_session ${CMAKE_CURRENT_LIST_DIR}/session ck_session
  tk_test_support)
tk_add_test_folder(test_solver_api ${CMAKE_CURRENT_LIST_DIR}/api ck_api tk_test_support
  assimp::assimp)
if(TARGET test_solver_api)
  target_include_directories(test_solver_api PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_solver_api PRIVATE
    TK_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/api/data")
endif()
ck_use_test_plugins(test_solver_session)
ck_use_test_plugins(test_solver_api)

# Tests of the device setup tools, one program per folder:
# sessions/  the command sessions and the equipment operator on a scripted hub (support/), and the
#            channel table; against the library's test double
# support/   the fixtures these share (headers only)
set(tk_tools_test_includes ${CMAKE_CURRENT_LIST_DIR}/support)
tk_add_test_folder(test_app_tools_sessions ${CMAKE_CURRENT_LIST_DIR}/sessions MAIN core tk_tools
  tk_app_solver_bridge tk_app_solver_base tk_cklib_double Qt5::Test)
foreach(program test_app_tools_sessions)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${tk_tools_test_includes})
  endif()
endforeach()

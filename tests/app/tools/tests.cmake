# Tests of the device setup tools, one program per folder:
# sessions/     the command sessions and the equipment operator on a scripted hub (support/), and the
#               channel table
# freq_device/  the radio-channel manager on the suit simulator's hubs on pseudo-terminals
# dialog/       the radio-channel wizard walked offscreen
# support/      the fixtures these share (headers only)
#
# The tools reach the library only through the solver layer: its test double stands in for it.
set(tk_tools_test_libraries tk_tools tk_app_solver_bridge tk_app_solver_base tk_cklib_double
  Qt5::Test)
set(tk_tools_test_includes ${CMAKE_CURRENT_LIST_DIR}/support
  ${PROJECT_SOURCE_DIR}/tests/app/comm/discovery_device ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment
  ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
tk_add_test_folder(test_app_tools_sessions ${CMAKE_CURRENT_LIST_DIR}/sessions MAIN core
  ${tk_tools_test_libraries})
tk_add_test_folder(test_app_tools_freq_device ${CMAKE_CURRENT_LIST_DIR}/freq_device MAIN widgets
  ${tk_tools_test_libraries})
tk_add_test_folder(test_app_tools_dialog ${CMAKE_CURRENT_LIST_DIR}/dialog MAIN widgets
  ${tk_tools_test_libraries})
foreach(program test_app_tools_sessions test_app_tools_freq_device test_app_tools_dialog)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${tk_tools_test_includes})
  endif()
endforeach()
tk_use_suitsim(test_app_tools_freq_device)

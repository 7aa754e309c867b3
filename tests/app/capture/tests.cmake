# Tests of the capture workflow, one program per folder:
# form/                   the capture form, its record settings dialog and its equipment listener,
#                         under the application host's entry point, over a solver layer of the
#                         test's own (the library itself) and stand-in devices
# candidate_map/          the candidate sensor map against the library's test double
# candidate_map_library/  the candidate sensor map against the library itself
# sensor_dialogs/         the candidate sensor map dialog and the mode-match hint against the
#                         double, run through a stand-in host's modal runner
# sensor_screens/         both windows on a display of their own (Xvfb): what they show, and a
#                         drag started from a marker
# sensor_support/         the fixtures these share (headers only)
tk_add_test_folder(test_app_capture ${CMAKE_CURRENT_LIST_DIR}/form MAIN tk_host_test_main tk_capture
  tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Test)
if(TARGET test_app_capture)
  target_include_directories(test_app_capture PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/solver/bridge)
endif()

set(tk_sensor_test_includes ${CMAKE_CURRENT_LIST_DIR}/sensor_support
  ${PROJECT_SOURCE_DIR}/tests/common/modelview ${PROJECT_SOURCE_DIR}/tests/app/solver/bridge)
tk_add_test_folder(test_app_capture_candidate_map ${CMAKE_CURRENT_LIST_DIR}/candidate_map
  MAIN widgets tk_capture_candidate_map tk_app_base tk_cklib_double tk_app_solver_test_headers)
tk_add_test_folder(test_app_capture_candidate_map_library
  ${CMAKE_CURRENT_LIST_DIR}/candidate_map_library
  MAIN widgets tk_capture_candidate_map tk_app_base tk_app_solver tk_app_solver_test_headers)
tk_add_test_folder(test_app_capture_sensor_dialogs ${CMAKE_CURRENT_LIST_DIR}/sensor_dialogs
  MAIN widgets tk_capture_sensor_dialogs tk_app_base tk_cklib_double tk_app_solver_test_headers
  Qt5::Test)
# On X, a window loads the GL driver: the GL entry point keeps it loaded (tests/qt_main).
tk_add_test_folder(test_app_capture_sensor_screens ${CMAKE_CURRENT_LIST_DIR}/sensor_screens
  MAIN gl tk_capture_sensor_dialogs tk_app_base tk_cklib_double tk_app_solver_test_headers
  Qt5::Test)
foreach(program test_app_capture_candidate_map test_app_capture_candidate_map_library
    test_app_capture_sensor_dialogs test_app_capture_sensor_screens)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${tk_sensor_test_includes})
  endif()
endforeach()

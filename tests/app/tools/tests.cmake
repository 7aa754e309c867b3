# Tests of the device setup tools, one program per folder:
# sessions/     the command sessions and the equipment operator on a scripted hub (support/), and the
#               channel table
# freq_device/  the radio-channel manager on the suit simulator's hubs on pseudo-terminals, and
#               the controller running the wizard there through the GUI manager's modal runner
# dialog/       the radio-channel wizard walked offscreen
# freq_threads/ the manager's procedures while the hub's, the helper's and watching threads run
#               (also under ThreadSanitizer)
# compass_device/ the compass calibration on the suit simulator's hub with its compass sweep, the
#               controller running the wizard through the GUI manager's modal runner
# compass_threads/ the compass-data listener and its collectors while samples pour from other
#               threads (also under ThreadSanitizer)
# module/       the Tools menu module in the application frame
# screens/      the wizard on a display of its own (Xvfb): its pages on screen, and the whole
#               wizard on a simulated hub
# device_list/  the discovered-device list, its router rows, the router-setting step and the Wi-Fi
#               dialogs over scripted equipments
# device_list_device/ the device picker and the hub Wi-Fi wizard on the suit simulator's hubs
# support/      the fixtures these share (headers only)
#
# The tools reach the library only through the solver layer: its test double stands in for it.
set(tk_tools_test_libraries tk_tools tk_app_solver_bridge tk_app_solver_base tk_cklib_double
  Qt5::Test)
set(tk_tools_test_includes ${CMAKE_CURRENT_LIST_DIR}/support
  ${PROJECT_SOURCE_DIR}/tests/app/comm/discovery_device ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment
  ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests
  ${PROJECT_SOURCE_DIR}/tests/app/capture/sensor_support)
tk_add_test_folder(test_app_tools_sessions ${CMAKE_CURRENT_LIST_DIR}/sessions MAIN core
  ${tk_tools_test_libraries} tk_fieldcal_synth)
tk_add_test_folder(test_app_tools_freq_device ${CMAKE_CURRENT_LIST_DIR}/freq_device MAIN widgets
  ${tk_tools_test_libraries} tk_host)
tk_add_test_folder(test_app_tools_dialog ${CMAKE_CURRENT_LIST_DIR}/dialog MAIN widgets
  ${tk_tools_test_libraries})
# On X, a window loads the GL driver: the GL entry point keeps it loaded (tests/qt_main).
tk_add_test_folder(test_app_tools_screens ${CMAKE_CURRENT_LIST_DIR}/screens MAIN gl
  ${tk_tools_test_libraries} tk_host)
tk_add_test_folder(test_app_tools_freq_threads ${CMAKE_CURRENT_LIST_DIR}/freq_threads THREADS
  MAIN core ${tk_tools_test_libraries})
tk_add_test_folder(test_app_tools_device_list ${CMAKE_CURRENT_LIST_DIR}/device_list MAIN widgets
  ${tk_tools_test_libraries} tk_host)
tk_add_test_folder(test_app_tools_device_list_device ${CMAKE_CURRENT_LIST_DIR}/device_list_device
  MAIN widgets ${tk_tools_test_libraries} tk_host)
tk_add_test_folder(test_app_tools_compass_device ${CMAKE_CURRENT_LIST_DIR}/compass_device
  MAIN widgets ${tk_tools_test_libraries} tk_host)
tk_add_test_folder(test_app_tools_compass_threads ${CMAKE_CURRENT_LIST_DIR}/compass_threads THREADS
  MAIN core ${tk_tools_test_libraries})
tk_add_test_folder(test_app_tools_module ${CMAKE_CURRENT_LIST_DIR}/module MAIN tk_host_test_main
  tk_host ${tk_tools_test_libraries})
foreach(program test_app_tools_sessions test_app_tools_freq_device test_app_tools_dialog
    test_app_tools_screens test_app_tools_freq_threads test_app_tools_device_list
    test_app_tools_device_list_device test_app_tools_compass_device test_app_tools_compass_threads)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${tk_tools_test_includes})
  endif()
endforeach()
tk_use_suitsim(test_app_tools_freq_device)
tk_use_suitsim(test_app_tools_screens)
tk_use_suitsim(test_app_tools_freq_threads)
tk_use_suitsim(test_app_tools_device_list_device)
tk_use_suitsim(test_app_tools_compass_device)
# The screens test plays the shipped instruction video, which the program finds in its own folder.
if(TARGET test_app_tools_screens AND TARGET tk_calibration_video_file)
  add_dependencies(test_app_tools_screens tk_calibration_video_file)
  add_custom_command(TARGET test_app_tools_screens POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
      ${TK_RUNTIME_OUTPUT_DIRECTORY}/sensor_calibration.mp4
      $<TARGET_FILE_DIR:test_app_tools_screens>/sensor_calibration.mp4)
endif()

# The program on an X display of its own: its module table, the real view host and library, a
# recording of the simulated suit on the command line (view); and with a simulated hub named at
# its start, connected and calibrated by the development switches: the hub's actor stands and moves
# in the scene (hub). Each runs in a folder of its own beside the 3D view's data, as the program
# does.
tk_add_test_folder(test_app_program_view ${CMAKE_CURRENT_LIST_DIR}/view XVFB
  MAIN tk_host_recording_test_main tk_program_parts Framewell osg::osg tk_qt_gl_driver_pin
  Qt5::Test)
tk_add_test_folder(test_app_program_hub ${CMAKE_CURRENT_LIST_DIR}/hub XVFB
  MAIN tk_host_test_main tk_program_parts Framewell osg::osg tk_qt_gl_driver_pin tk_view3d_bvh_text
  Qt5::Test)
foreach(part view hub)
  if(TARGET test_app_program_${part})
    set_target_properties(test_app_program_${part} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/program_${part})
    add_dependencies(test_app_program_${part} figura_data)
    add_custom_command(TARGET test_app_program_${part} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${TK_RUNTIME_OUTPUT_DIRECTORY}/Data
        $<TARGET_FILE_DIR:test_app_program_${part}>/Data)
  endif()
endforeach()
if(TARGET test_app_program_hub)
  tk_use_suitsim(test_app_program_hub)
  target_include_directories(test_app_program_hub PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
endif()
# The capture form's Connect through the device picker as the program wires them, offscreen, over
# the library and a simulated hub on a pseudo-terminal (device_picker).
tk_add_test_folder(test_app_program_device_picker ${CMAKE_CURRENT_LIST_DIR}/device_picker
  MAIN tk_host_test_main tk_program_parts Qt5::Test)
if(TARGET test_app_program_device_picker)
  tk_use_suitsim(test_app_program_device_picker)
  target_include_directories(test_app_program_device_picker PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
endif()

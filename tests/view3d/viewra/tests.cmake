# Tests of the render window: the panes, camera, scene and commands without a display (core), the
# window drawn on an X display (window, and scaled at a device pixel ratio of 2), and the command
# queue hammered from several threads (threads).
tk_add_test_folder(test_view3d_viewra ${CMAKE_CURRENT_LIST_DIR}/core viewra_objects)
tk_add_test_folder(test_view3d_viewra_window ${CMAKE_CURRENT_LIST_DIR}/window MAIN gl
  viewra_objects)
tk_add_test_folder(test_view3d_viewra_scaled ${CMAKE_CURRENT_LIST_DIR}/scaled MAIN gl
  viewra_objects ENV QT_SCALE_FACTOR=2)
tk_add_test_folder(test_view3d_viewra_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  viewra_command_queue)
foreach(program test_view3d_viewra test_view3d_viewra_window test_view3d_viewra_scaled)
  if(TARGET ${program})
    target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  endif()
endforeach()
# The window programs share the host widget, which has a slot: it goes through moc.
foreach(program test_view3d_viewra_window test_view3d_viewra_scaled)
  if(TARGET ${program})
    target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support/host_widget.cpp)
    set_target_properties(${program} PROPERTIES AUTOMOC ON)
  endif()
endforeach()

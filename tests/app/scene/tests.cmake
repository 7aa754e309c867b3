# The 3D scene module and its widget against a recording stand-in for the view host (support/):
# over the solver layer's test double in the application frame (module), over the real library
# with a recording of the simulated suit (library), with render calls from several threads
# (threads, also under ThreadSanitizer).
tk_add_test_folder(test_app_scene ${CMAKE_CURRENT_LIST_DIR}/module MAIN tk_host_test_main
  tk_scene tk_cklib_double tk_app_solver_test_headers Qt5::Test)
tk_add_test_folder(test_app_scene_library ${CMAKE_CURRENT_LIST_DIR}/library
  MAIN widgets tk_scene_widget tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers
  Qt5::Test)
tk_add_test_folder(test_app_scene_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  MAIN widgets tk_scene_widget tk_cklib_double tk_app_solver_test_headers)
foreach(scene_test test_app_scene test_app_scene_library test_app_scene_threads)
  if(TARGET ${scene_test})
    target_include_directories(${scene_test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
  endif()
endforeach()

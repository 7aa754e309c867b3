# The 3D view's host: the gate that calls from every thread pass, hammered from several threads
# while the view is made and taken down (also run under ThreadSanitizer); and the host driven as
# the application's scene widget drives it, its frames drawn on a display of their own (window),
# among them the frames CkLib solves from a simulated suit.
tk_add_test_folder(test_view3d_stageplayrender_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  stageplay_call_gate)
tk_add_test_folder(test_view3d_stageplayrender_window ${CMAKE_CURRENT_LIST_DIR}/window MAIN gl
  stageplay_objects viewra_objects figura_objects tk_view3d_bvh_text tk_test_files tk_e2e)
if(TARGET test_view3d_stageplayrender_window)
  target_compile_definitions(test_view3d_stageplayrender_window PRIVATE
    TK_DATA_FOLDER="${TK_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(test_view3d_stageplayrender_window figura_data)
  tk_use_suitsim(test_view3d_stageplayrender_window)
endif()

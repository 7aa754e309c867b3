# The 3D view's host: the gate that calls from every thread pass, hammered from several threads
# while the view is made and taken down (also run under ThreadSanitizer).
tk_add_test_folder(test_view3d_stageplay_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  stageplay_call_gate)

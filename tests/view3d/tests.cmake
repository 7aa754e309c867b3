# Tests of the 3D view libraries.

# A library of its own that reads the render-state registry, to show that every library of the
# process reaches the same one.
add_library(tk_test_statura_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/support/statura_probe.cpp)
target_include_directories(tk_test_statura_probe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tk_test_statura_probe PRIVATE Statura tk_options)

tk_add_test_folder(test_view3d_framewell ${CMAKE_CURRENT_LIST_DIR}/framewell
  Framewell Statura tk_test_statura_probe)
if(TARGET test_view3d_framewell)
  target_compile_definitions(test_view3d_framewell PRIVATE
    TK_FRAMEWELL_LIBRARY="$<TARGET_FILE:Framewell>"
    TK_FAULTBOOK_LIBRARY="$<TARGET_FILE:Faultbook>")
  add_dependencies(test_view3d_framewell Faultbook)
endif()
tk_add_test_folder(test_view3d_faultbook ${CMAKE_CURRENT_LIST_DIR}/faultbook
  faultbook_objects tk_test_files)
tk_add_test_folder(test_view3d_stageplay ${CMAKE_CURRENT_LIST_DIR}/stageplay
  Taskora Statura tk_test_files)
tk_add_test_folder(test_view3d_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  Framewell Statura faultbook_objects tk_test_files)

# Motion export's writers.
#
# writers/    the exporters over the library's test double with a scripted player: the files'
#             exact layouts and values, refused inputs, cancels (the biped conversion's input is a
#             file in the library's layout with values the test chooses, fixtures/)
# recordings/ the exporters against the real library, exporting recordings of two simulated
#             suits; Assimp reads the files back (FBX included)
# threads/    cancels and finishes racing the replay thread's frames and final progress (also
#             under ThreadSanitizer)
add_library(tk_export_test_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/library_layout.cpp)
target_include_directories(tk_export_test_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tk_export_test_fixtures PRIVATE tk_options)

tk_add_test_folder(test_app_export_writers ${CMAKE_CURRENT_LIST_DIR}/writers MAIN core
  tk_export_writers_base tk_export_test_fixtures tk_cklib_double tk_app_solver_test_headers
  tk_app_solver_fixtures Qt5::Test)
tk_add_test_folder(test_app_export_recordings ${CMAKE_CURRENT_LIST_DIR}/recordings MAIN core
  tk_export_writers tk_export_fbx tk_export_test_fixtures tk_app_solver_test_headers tk_app_solver_fixtures
  assimp::assimp Qt5::Test)
tk_add_test_folder(test_app_export_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS MAIN core
  tk_export_writers_base tk_export_test_fixtures tk_cklib_double tk_app_solver_test_headers
  tk_app_solver_fixtures Qt5::Test)
# fbx/        one BVH-to-FBX conversion through Assimp on small BVH files, read back by Assimp; the
#             binary files' node structure walked and repaired; failures
tk_add_test_folder(test_app_export_fbx ${CMAKE_CURRENT_LIST_DIR}/fbx MAIN core
  tk_export_fbx_base tk_export_test_fixtures tk_test_files assimp::assimp Qt5::Core)
# front/      the format registry with its option widgets and the export dialog in the application
#             frame, over the real library with a recording of two simulated suits: the formats,
#             the checks of the input, exports from the menu to their end
tk_add_test_folder(test_app_export_front ${CMAKE_CURRENT_LIST_DIR}/front MAIN tk_host_test_main
  tk_export_front tk_export_test_fixtures tk_host tk_app_solver tk_app_solver_fixtures
  tk_app_solver_test_headers assimp::assimp Qt5::Test)
# screens/    the export dialog with its option forms as the screen shows them, on an X display of
#             its own
tk_add_test_folder(test_app_export_screens ${CMAKE_CURRENT_LIST_DIR}/screens XVFB
  MAIN tk_host_test_main tk_export_front tk_export_test_fixtures tk_host tk_app_solver
  tk_app_solver_fixtures tk_app_solver_test_headers tk_qt_gl_driver_pin assimp::assimp Qt5::Test)
if(TARGET test_app_export_screens)
  target_include_directories(test_app_export_screens PRIVATE ${CMAKE_CURRENT_LIST_DIR}/front)
endif()

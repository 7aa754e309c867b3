# Motion export's writers.
#
# writers/    the exporters over the library's test double with a scripted player: the files'
#             exact layouts and values, refused inputs, cancels (the biped conversion's input is a
#             file in the library's layout with values the test chooses, fixtures/)
# recordings/ the exporters against the real library, exporting recordings of two simulated
#             suits; Assimp reads the files back
# threads/    cancels and finishes racing the replay thread's frames and final progress (also
#             under ThreadSanitizer)
add_library(tk_export_test_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/library_layout.cpp)
target_include_directories(tk_export_test_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tk_export_test_fixtures PRIVATE tk_options)

tk_add_test_folder(test_app_export_writers ${CMAKE_CURRENT_LIST_DIR}/writers MAIN core
  tk_export_writers_base tk_export_test_fixtures tk_cklib_double tk_app_solver_test_headers
  tk_app_solver_fixtures Qt5::Test)
tk_add_test_folder(test_app_export_recordings ${CMAKE_CURRENT_LIST_DIR}/recordings MAIN core
  tk_export_writers tk_export_test_fixtures tk_app_solver_test_headers tk_app_solver_fixtures
  assimp::assimp Qt5::Test)
tk_add_test_folder(test_app_export_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS MAIN core
  tk_export_writers_base tk_export_test_fixtures tk_cklib_double tk_app_solver_test_headers
  tk_app_solver_fixtures Qt5::Test)

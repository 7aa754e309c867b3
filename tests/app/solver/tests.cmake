# The solver integration layer.
#
# facade/  the facade against a test double of the library's functions (exact calls, failed
#          calls, callbacks fired on demand)
# library/ the facade against the real library, fed with the suit simulator's packets
# threads/ listeners created and destroyed while broadcasts arrive (also under ThreadSanitizer)

# The test double: the library's C functions under the same names, linked instead of CkLib.
add_library(tk_cklib_double STATIC ${CMAKE_CURRENT_LIST_DIR}/cklib_double/cklib_double.cpp)
target_include_directories(tk_cklib_double
  PUBLIC ${CMAKE_CURRENT_LIST_DIR}/cklib_double $<TARGET_PROPERTY:CkLib,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(tk_cklib_double PRIVATE tk_options)

# Test classes over the facade's abstract bases.
add_library(tk_app_solver_test_headers INTERFACE)
target_include_directories(tk_app_solver_test_headers INTERFACE ${CMAKE_CURRENT_LIST_DIR})

# A simulated suit's packets, made by running the suit simulator program.
add_library(tk_app_solver_fixtures STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fixtures/simulated_suit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../support/temp_folder.cpp)
target_include_directories(tk_app_solver_fixtures
  PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../..)
target_compile_definitions(tk_app_solver_fixtures PRIVATE
  TK_SUITSIM_PROGRAM="$<TARGET_FILE:suitsim>"
  TK_SUITSIM_CLIP="/usr/share/assimp/models/BVH/01_01.bvh")
target_link_libraries(tk_app_solver_fixtures PRIVATE tk_options)
add_dependencies(tk_app_solver_fixtures suitsim)

tk_add_test_folder(test_app_solver_facade ${CMAKE_CURRENT_LIST_DIR}/facade
  tk_app_solver_base tk_cklib_double tk_app_solver_test_headers tk_app_solver_fixtures
  tk_comm_manager)
tk_add_test_folder(test_app_solver_library ${CMAKE_CURRENT_LIST_DIR}/library
  tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers tk_comm_manager)
tk_add_test_folder(test_app_solver_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS
  tk_app_solver_base tk_cklib_double tk_app_solver_test_headers)
# layer/          actors, actor solver, play controller, exporters and contact editor against the
#                 test double, with a scripted player where a recording plays
# recordings/     the same against the real library, with recordings of the simulated suit
# actor_threads/  actors added and removed while frames are pushed (also under ThreadSanitizer)
tk_add_test_folder(test_app_solver_layer ${CMAKE_CURRENT_LIST_DIR}/layer MAIN core
  tk_app_solver_base tk_cklib_double tk_app_solver_test_headers tk_app_solver_fixtures Qt5::Test)
tk_add_test_folder(test_app_solver_recordings ${CMAKE_CURRENT_LIST_DIR}/recordings MAIN core
  tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Test)
tk_add_test_folder(test_app_solver_actor_threads ${CMAKE_CURRENT_LIST_DIR}/actor_threads THREADS
  tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers)

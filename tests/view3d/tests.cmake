# Tests of the 3D view libraries, one folder per library (figura/ holds one per part of the
# characters); the windowed and threaded ones beside them carry their own suffix.

# A library of its own that reads the render-state registry, to show that every library of the
# process reaches the same one.
add_library(tk_test_statura_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/support/statura_probe.cpp)
target_include_directories(tk_test_statura_probe PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tk_test_statura_probe PRIVATE Statura tk_options)

# CkLib's BVH hierarchy texts, a plain scan of their joints and Assimp's reading of them, for the
# 3D view's tests.
add_library(tk_view3d_bvh_text STATIC ${CMAKE_CURRENT_LIST_DIR}/support/bvh_text.cpp)
target_include_directories(tk_view3d_bvh_text PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tk_view3d_bvh_text PUBLIC ck_api osg::osg
  PRIVATE GTest::gtest assimp::assimp tk_options)

tk_add_test_folder(test_view3d_taskora ${CMAKE_CURRENT_LIST_DIR}/taskora Taskora)
tk_add_test_folder(test_view3d_statura ${CMAKE_CURRENT_LIST_DIR}/statura Statura)
tk_add_test_folder(test_view3d_framewell ${CMAKE_CURRENT_LIST_DIR}/framewell
  Framewell Statura tk_test_statura_probe)
if(TARGET test_view3d_framewell)
  target_compile_definitions(test_view3d_framewell PRIVATE
    TK_FRAMEWELL_LIBRARY="$<TARGET_FILE:Framewell>"
    TK_FAULTBOOK_LIBRARY="$<TARGET_FILE:Faultbook>")
  add_dependencies(test_view3d_framewell Faultbook)
endif()
tk_add_test_folder(test_view3d_framewell_threads ${CMAKE_CURRENT_LIST_DIR}/framewell_threads
  THREADS Framewell Statura)
tk_add_test_folder(test_view3d_faultbook ${CMAKE_CURRENT_LIST_DIR}/faultbook
  faultbook_objects tk_test_files)
tk_add_test_folder(test_view3d_faultbook_threads ${CMAKE_CURRENT_LIST_DIR}/faultbook_threads
  THREADS faultbook_objects tk_test_files)
# Reading hierarchy texts into motion skeletons: CkLib's, hand-made ones and malformed ones.
tk_add_test_folder(test_view3d_readora ${CMAKE_CURRENT_LIST_DIR}/readora
  Readora readora_hierarchy Animora tk_view3d_bvh_text)

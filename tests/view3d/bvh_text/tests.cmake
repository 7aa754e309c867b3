# CkLib's BVH hierarchy texts, a plain scan of their joints and Assimp's reading of them, for the
# 3D view's tests.
add_library(tk_view3d_bvh_text STATIC ${CMAKE_CURRENT_LIST_DIR}/bvh_text.cpp)
target_include_directories(tk_view3d_bvh_text PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..
  PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(tk_view3d_bvh_text PUBLIC ck_api osg::osg
  PRIVATE GTest::gtest assimp::assimp tk_options)

# CkLib's BVH hierarchy texts and a plain scan of their joints, for the 3D view's tests.
add_library(tk_view3d_bvh_text STATIC ${CMAKE_CURRENT_LIST_DIR}/bvh_text.cpp)
target_include_directories(tk_view3d_bvh_text PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tk_view3d_bvh_text PUBLIC ck_internal osg::osg PRIVATE tk_options)

# Posing motion skeletons that Readora read from the frames in the shared frame buffers, checked
# against Assimp and against frames that CkLib solved from a simulated suit; the animation's
# contact markers and the manager that plays the animations.
tk_add_test_folder(test_view3d_animora ${CMAKE_CURRENT_LIST_DIR}
  Readora Animora Framewell osg::osgUtil tk_view3d_bvh_text tk_e2e tk_test_support assimp::assimp)
tk_use_suitsim(test_view3d_animora)

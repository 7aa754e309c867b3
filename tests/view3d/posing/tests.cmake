# Reading hierarchy texts into motion skeletons and posing them from the shared frame buffers,
# checked against Assimp and against frames that CkLib solved from a simulated suit.
tk_add_test_folder(test_view3d_posing ${CMAKE_CURRENT_LIST_DIR}
  Readora readora_hierarchy Animora Framewell osg::osgUtil tk_view3d_bvh_text tk_e2e tk_test_support
  assimp::assimp)
tk_use_suitsim(test_view3d_posing)

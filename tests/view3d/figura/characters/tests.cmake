# The character library without a window: the character manager, its task commands, the skeleton
# fitting, the actor build and the actors' update callbacks, on a scene set up as the view host
# sets it up, with the generated avatar model and label font and with small hand-made skeletons.
tk_add_test_folder(test_view3d_figura_characters ${CMAKE_CURRENT_LIST_DIR}
  figura_objects tk_avatar_model tk_test_files tk_view3d_bvh_text osg::osgUtil)
if(TARGET test_view3d_figura_characters)
  target_include_directories(test_view3d_figura_characters PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(test_view3d_figura_characters PRIVATE
    TK_DATA_FOLDER="${TK_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(test_view3d_figura_characters figura_data)
endif()

# The generated avatar model and the label font beside the programs: loaded through Meshora and
# Glyphora, analysed by the avatar visitors, and checked against CkLib's skeleton.
tk_add_test_folder(test_view3d_figura_avatarmodel ${CMAKE_CURRENT_LIST_DIR}
  Meshora Glyphora figura_objects tk_avatar_model tk_test_files tk_view3d_bvh_text)
if(TARGET test_view3d_figura_avatarmodel)
  target_compile_definitions(test_view3d_figura_avatarmodel PRIVATE
    TK_AVATAR_MODEL="${TK_RUNTIME_OUTPUT_DIRECTORY}/Data/IVE/avatar.ive"
    TK_LABEL_FONT="${TK_RUNTIME_OUTPUT_DIRECTORY}/Data/Font/arial.ttf")
  add_dependencies(test_view3d_figura_avatarmodel figura_data)
endif()

# The character library's visitors and node searches on small hand-made trees, its props property
# registry, and a prop's dragger reporting through it.
tk_add_test_folder(test_view3d_figura_characterization ${CMAKE_CURRENT_LIST_DIR}
  figura_objects Handlora Animora)

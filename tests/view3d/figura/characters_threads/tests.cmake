# The characters' threaded edges, hammered from several threads (also run under ThreadSanitizer):
# frames written while the render side poses from them, and the props registry's listeners and
# links changed from many threads while reports fan out.
tk_add_test_folder(test_view3d_figura_characters_threads ${CMAKE_CURRENT_LIST_DIR} THREADS
  figura_objects Readora Animora Framewell osg::osgUtil)

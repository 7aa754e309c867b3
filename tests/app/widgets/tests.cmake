# The common widgets on their own, in a QApplication on the offscreen platform.
tk_add_test_folder(test_app_widgets ${CMAKE_CURRENT_LIST_DIR} MAIN widgets tk_widgets)

# The application's ground floor: the static tables against the library's bone table, and the
# compiled-in resource trees.
tk_add_test_folder(test_app_base ${CMAKE_CURRENT_LIST_DIR} tk_app_base CkLib Qt5::Gui)

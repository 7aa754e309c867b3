# The application's ground floor: the static tables against the library's bone table, the
# compiled-in resource trees, and the application's log with Qt's messages routed into it.
tk_add_test_folder(test_app_base ${CMAKE_CURRENT_LIST_DIR} tk_app_base CkLib Qt5::Gui)

# The bone display names over the solver layer's standard bone table, with translators installed
# into the test's application.
tk_add_test_folder(test_app_review_names ${CMAKE_CURRENT_LIST_DIR} MAIN core tk_review_names
  tk_app_solver)

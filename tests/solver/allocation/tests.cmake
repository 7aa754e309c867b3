# Roads of a frame that must not allocate once warmed up. The program replaces the global
# allocation functions to count them, so it is a program of its own.
tk_add_test_folder(test_solver_allocation ${CMAKE_CURRENT_LIST_DIR} ck_internal tk_test_support)

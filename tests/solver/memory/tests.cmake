# Calls under an emulated address-space limit and with threads that cannot start. The program
# replaces the global allocation functions and pthread_create, so it is a program of its own.
tk_add_test_folder(test_solver_memory ${CMAKE_CURRENT_LIST_DIR} ck_internal tk_test_support)

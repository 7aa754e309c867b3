# Several threads call the library at once: run under ASan by make test, and built a second time
# with ThreadSanitizer (THREADS).
tk_add_test_folder(test_solver_concurrency ${CMAKE_CURRENT_LIST_DIR} THREADS
  ck_internal tk_test_support)

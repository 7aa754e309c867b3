# The solver library's layers include only the layers below them; and the check itself: a base
# header that includes a session header makes it fail, and it names the file and the include.
if(NOT TK_TSAN)
  # The layers, bottom first, as the project's floors list them (every solver/<layer> that
  # publishes "ck/<layer>/" headers; the public C header below them is not one).
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/floors.txt ck_floor_lines REGEX "^solver/[a-z]+[ \t]*$")
  string(REGEX REPLACE "solver/([a-z]+)[ \t]*" "\\1" ck_layer_list "${ck_floor_lines}")
  list(REMOVE_ITEM ck_layer_list include)
  list(JOIN ck_layer_list "," ck_layer_list)
  set(ck_layers -DLAYERS=${ck_layer_list} -DPREFIX=ck)
  set(ck_layer_check -P ${PROJECT_SOURCE_DIR}/tests/check_layers.cmake)
  set(ck_upward -DROOT=${CMAKE_CURRENT_LIST_DIR}/upward)
  add_test(NAME test_solver_layers
    COMMAND ${CMAKE_COMMAND} ${ck_layers} -DROOT=${PROJECT_SOURCE_DIR}/solver ${ck_layer_check})
  add_test(NAME test_solver_layers_check_fails
    COMMAND ${CMAKE_COMMAND} ${ck_layers} ${ck_upward} ${ck_layer_check})
  add_test(NAME test_solver_layers_check_names_the_include
    COMMAND ${CMAKE_COMMAND} ${ck_layers} ${ck_upward} ${ck_layer_check})
  # Passing means every layer was read, not only that nothing was found.
  set_tests_properties(test_solver_layers PROPERTIES PASS_REGULAR_EXPRESSION
    "files of 6 layers include only the layers below them")
  set_tests_properties(test_solver_layers_check_fails PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(test_solver_layers_check_names_the_include PROPERTIES PASS_REGULAR_EXPRESSION
    "base/src/clock.h: layer base includes \"ck/session/avatar.h\" of layer session, which is not below it")
endif()

# Only the C interface writes the last-error record; the layers below return a status. And the
# check itself: an exporter that writes the record makes it fail, naming the file and the line.
if(NOT TK_TSAN)
  set(ck_record_check -P ${PROJECT_SOURCE_DIR}/tests/check_error_record.cmake)
  set(ck_record_own api,base/src/last_error.cpp,base/include/ck/base/last_error.h)
  set(ck_record_writers -DROOT=${CMAKE_CURRENT_LIST_DIR}/record_writer
    -DALLOWED=api,base/src/last_error.cpp)
  add_test(NAME test_solver_error_record
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/solver
      "-DALLOWED=${ck_record_own}" ${ck_record_check})
  add_test(NAME test_solver_error_record_check_fails
    COMMAND ${CMAKE_COMMAND} ${ck_record_writers} ${ck_record_check})
  add_test(NAME test_solver_error_record_check_names_the_call
    COMMAND ${CMAKE_COMMAND} ${ck_record_writers} ${ck_record_check})
  set_tests_properties(test_solver_error_record PROPERTIES PASS_REGULAR_EXPRESSION
    "files leave the last-error record to the C interface")
  set_tests_properties(test_solver_error_record_check_fails PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(test_solver_error_record_check_names_the_call PROPERTIES
    PASS_REGULAR_EXPRESSION "output/src/exporter.cpp: return setLastError\\(7\\)")
endif()

# The floors of the whole tree (cmake/floors.txt): no include or link climbs a floor or reaches
# beside it, every folder keeps its floors together, and the build's targets form no cycle. And
# the checks themselves: a lower floor that includes an upper one's header, and a planted cycle
# among the real targets, make them fail and name what they found.
if(NOT TK_TSAN)
  set(tk_floors_check -P ${PROJECT_SOURCE_DIR}/tests/check_floors.cmake)
  set(tk_floors_upward -DROOT=${CMAKE_CURRENT_LIST_DIR}/upward
    -DTABLE=${CMAKE_CURRENT_LIST_DIR}/upward/floors.txt -DSTRICT=ON)
  add_test(NAME test_floors COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
    -DTABLE=${PROJECT_SOURCE_DIR}/cmake/floors.txt -DGRAPH=${CMAKE_BINARY_DIR}/target_graph.txt
    -DSTRICT=ON ${tk_floors_check})
  add_test(NAME test_floors_check_fails COMMAND ${CMAKE_COMMAND} ${tk_floors_upward} ${tk_floors_check})
  add_test(NAME test_floors_check_names_the_include
    COMMAND ${CMAKE_COMMAND} ${tk_floors_upward} ${tk_floors_check})
  # Passing means the includes and the links were read, not only that nothing was found.
  set_tests_properties(test_floors PROPERTIES PASS_REGULAR_EXPRESSION
    "[1-9][0-9]* files with [1-9][0-9]* includes and [1-9][0-9]* links between targets on [1-9][0-9]* floors checked")
  set_tests_properties(test_floors_check_fails PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(test_floors_check_names_the_include PROPERTIES PASS_REGULAR_EXPRESSION
    "low/src/clock.cpp: includes \"high/widget.h\": climbs from floor 1 \\(low\\) to floor 2 \\(high\\)")

  set(tk_cycles_check -DGRAPH=${CMAKE_BINARY_DIR}/target_graph.txt
    -P ${PROJECT_SOURCE_DIR}/tests/check_target_cycles.cmake)
  add_test(NAME test_target_cycles COMMAND ${CMAKE_COMMAND} -DSTRICT=ON ${tk_cycles_check})
  # The library's lowest layer made to depend on the library closes a loop through every layer.
  add_test(NAME test_target_cycles_check_fails
    COMMAND ${CMAKE_COMMAND} "-DPLANT=ck_base>CkLib" -DSTRICT=ON ${tk_cycles_check})
  add_test(NAME test_target_cycles_check_names_the_cycle
    COMMAND ${CMAKE_COMMAND} "-DPLANT=ck_base>CkLib" -DSTRICT=ON ${tk_cycles_check})
  set_tests_properties(test_target_cycles PROPERTIES PASS_REGULAR_EXPRESSION
    "[1-9][0-9]* targets, no cycle among them")
  set_tests_properties(test_target_cycles_check_fails PROPERTIES WILL_FAIL TRUE)
  set_tests_properties(test_target_cycles_check_names_the_cycle PROPERTIES PASS_REGULAR_EXPRESSION
    "CkLib -> ck_api -> ck_session -> ck_output -> ck_solving -> ck_input -> ck_base -> CkLib")
endif()

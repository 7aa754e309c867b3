# The developer scripts: scripts/run.sh against a build folder of stand-in programs.
add_test(NAME run_script COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_script_test.sh)
set_tests_properties(run_script PROPERTIES TIMEOUT 120)

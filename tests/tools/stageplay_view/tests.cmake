# stageplay_view: its command line, and the tool run as a user runs it on a display of its own,
# playing the simulated suit's clip until it writes its picture.
tk_add_test_folder(test_tools_stageplay_view ${CMAKE_CURRENT_LIST_DIR} tk_stageplay_view)

if(TARGET stageplay_view AND NOT TK_TSAN)
  # The GL driver, unloaded at the end, leaves allocations without names behind; the window
  # tests, which keep it loaded, check the view's own leaks.
  add_test(NAME test_tools_stageplay_view_screenshot
    COMMAND sh -c "\"$1\" \"$2\" --seconds 2 --frames 5 --screenshot \"$3\" && test -s \"$3\"" sh
      ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:stageplay_view>
      ${CMAKE_CURRENT_BINARY_DIR}/stageplay_view_screenshot.png)
  set_tests_properties(test_tools_stageplay_view_screenshot PROPERTIES TIMEOUT 900
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# fieldcal_fit: the sample file reader and the command, in process and as a user runs it.
tk_add_test_folder(test_tools_fieldcal_fit ${CMAKE_CURRENT_LIST_DIR} tk_fieldcal_fit tk_test_support)

if(NOT TK_TSAN)
  # Synthetic samples written, then fitted, by the program itself.
  add_test(NAME test_tools_fieldcal_fit_round_trip
    COMMAND sh -c "\"$1\" --synthesize \"$2\" --seed 7 && \"$1\" \"$2\"" sh
      $<TARGET_FILE:fieldcal_fit> ${CMAKE_CURRENT_BINARY_DIR}/fieldcal_fit_round_trip.csv)
endif()

# Cardwright, the SD-card import tool: the host messages, the motion-data file reader and the
# SD-card reader, on cards written by the card maker.
tk_add_test_folder(test_cardwright_core ${CMAKE_CURRENT_LIST_DIR}/core MAIN core
  tk_cardwright_core tk_card_maker tk_app_comm tk_app_comm_msg Qt5::Network Qt5::Test)
# The SD-card reader searching while other threads read, rename and free its recordings.
tk_add_test_folder(test_cardwright_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS MAIN core
  tk_cardwright_core tk_card_maker Qt5::Test)
# The import through the real solver library.
tk_add_test_folder(test_cardwright_import ${CMAKE_CURRENT_LIST_DIR}/import MAIN core
  tk_cardwright_import tk_card_maker Qt5::Test)

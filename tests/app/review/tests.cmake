# Playback and review.
#
# widgets/  the frame ruler, the range slider and the contact strip on their own, offscreen: their
#           arithmetic, signals and mouse handling (no pixels compared)
tk_add_test_folder(test_app_review_widgets ${CMAKE_CURRENT_LIST_DIR}/widgets MAIN widgets
  tk_review_widgets Qt5::Test)

# Playback and review.
#
# widgets/  the frame ruler, the range slider and the contact strip on their own, offscreen: their
#           arithmetic, signals and mouse handling (no pixels compared)
tk_add_test_folder(test_app_review_widgets ${CMAKE_CURRENT_LIST_DIR}/widgets MAIN widgets
  tk_review_widgets Qt5::Test)
# modules/  the contact editor's and the play controller's modules in the application frame, over
#           the real library with a recording of the simulated suit opened through the play
#           controller
tk_add_test_folder(test_app_review_modules ${CMAKE_CURRENT_LIST_DIR}/modules
  MAIN tk_host_test_main tk_review_contacts tk_review_playback tk_host tk_app_solver
  tk_app_solver_fixtures tk_app_solver_test_headers Qt5::Test)
# threads/  the panel and the editor while playback threads report frames (also under
#           ThreadSanitizer)
tk_add_test_folder(test_app_review_threads ${CMAKE_CURRENT_LIST_DIR}/threads THREADS MAIN widgets
  tk_review_contacts tk_review_playback tk_cklib_double tk_app_solver_test_headers)
# screens/  the dock as the screen shows it, on an X display of its own
tk_add_test_folder(test_app_review_screens ${CMAKE_CURRENT_LIST_DIR}/screens XVFB
  MAIN tk_host_test_main tk_review_contacts tk_review_playback tk_host tk_app_solver
  tk_app_solver_fixtures tk_app_solver_test_headers tk_qt_gl_driver_pin Qt5::Test)
foreach(review_test test_app_review_widgets test_app_review_modules test_app_review_screens)
  if(TARGET ${review_test})
    target_include_directories(${review_test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
  endif()
endforeach()
# visualiser/  the data visualiser's frame parser and plot with frames written byte by byte, and
#              its configuration column offscreen
tk_add_test_folder(test_app_review_visualiser ${CMAKE_CURRENT_LIST_DIR}/visualiser MAIN widgets
  tk_review_visualiser tk_app_solver)
# browser/  the working-directory browser in the application frame on a temporary work directory,
#           the count-down confirmation and the recording property dialog, over the CkLib test
#           double (header records chosen by path) and a stand-in raw player
tk_add_test_folder(test_app_review_browser ${CMAKE_CURRENT_LIST_DIR}/browser
  MAIN tk_host_test_main tk_review_workdir tk_host tk_cklib_double tk_app_solver_test_headers
  Qt5::Test)
# browser_screens/, visualiser_screens/  the browser's dock, the count-down and the visualiser's
#           plot as an X display of their own shows them
tk_add_test_folder(test_app_review_browser_screens ${CMAKE_CURRENT_LIST_DIR}/browser_screens XVFB
  MAIN tk_host_test_main tk_review_workdir tk_host tk_cklib_double tk_app_solver_test_headers
  tk_qt_gl_driver_pin Qt5::Test)
tk_add_test_folder(test_app_review_visualiser_screens ${CMAKE_CURRENT_LIST_DIR}/visualiser_screens
  XVFB MAIN gl tk_review_visualiser tk_app_solver Qt5::Test)
# visualiser_threads/  the visualiser's registry hammered by parsing threads (also under
#           ThreadSanitizer)
tk_add_test_folder(test_app_review_visualiser_threads ${CMAKE_CURRENT_LIST_DIR}/visualiser_threads
  THREADS MAIN widgets tk_review_visualiser tk_app_solver)
if(TARGET test_app_review_visualiser_threads)
  target_include_directories(test_app_review_visualiser_threads PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
if(TARGET test_app_review_visualiser_screens)
  target_include_directories(test_app_review_visualiser_screens PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
if(TARGET test_app_review_browser_screens)
  target_include_directories(test_app_review_browser_screens PRIVATE ${CMAKE_CURRENT_LIST_DIR}/browser)
endif()

# Tests of the application host. Those that need the application object run under its own entry
# point (support/host_test_main.cpp): a TellurApplication on the offscreen platform in a temporary
# home, carrying the capture workflow as the program's does. The module-host framework, the
# modules and the program have their tests beside these (tests/app/tlsdk, capture, scene, program)
# and run under the same entry point.
add_library(tk_host_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/application_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/host_frame.cpp)
target_include_directories(tk_host_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(tk_host_test_support PUBLIC tk_host GTest::gtest Qt5::Test
  PRIVATE tk_capture tk_options)
add_library(tk_host_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/host_test_main.cpp)
target_link_libraries(tk_host_test_main PUBLIC tk_host_test_support PRIVATE tk_options)

# Another copy of the program for the single-instance tests, started by them in their home.
if(NOT TK_TSAN)
  add_executable(tk_host_copy ${CMAKE_CURRENT_LIST_DIR}/support/copy_main.cpp)
  target_link_libraries(tk_host_copy PRIVATE tk_host tk_options)
endif()

tk_add_test_folder(test_app_host_version ${CMAKE_CURRENT_LIST_DIR}/version MAIN core tk_host)
tk_add_test_folder(test_app_host_application ${CMAKE_CURRENT_LIST_DIR}/application
  MAIN tk_host_test_main tk_host tk_app_solver Qt5::Test)

# The frame's windows on an X display of its own, photographed and checked for what they show.
tk_add_test_folder(test_app_host_screens ${CMAKE_CURRENT_LIST_DIR}/screens XVFB
  MAIN tk_host_test_main tk_host tk_app_solver tk_qt_gl_driver_pin Qt5::Test)

if(TARGET test_app_host_version)
  # The test program carries a version block of its own, as every program does, and reads the
  # libraries' blocks from their files.
  tk_add_version_block(test_app_host_version DESCRIPTION "Version reader tests")
  add_dependencies(test_app_host_version CkLib Stagelet)
  target_compile_definitions(test_app_host_version PRIVATE
    TK_PROJECT_VERSION="${PROJECT_VERSION}"
    TK_CKLIB_FILE="$<TARGET_FILE:CkLib>"
    TK_STAGELET_FILE="$<TARGET_FILE:Stagelet>")
endif()
if(TARGET test_app_host_application)
  tk_add_version_block(test_app_host_application DESCRIPTION "Application frame tests")
  target_compile_definitions(test_app_host_application PRIVATE TK_PROJECT_VERSION="${PROJECT_VERSION}"
    TK_HOST_COPY="$<TARGET_FILE:tk_host_copy>")
  add_dependencies(test_app_host_application tk_host_copy)
  # The quick-start guide "wizard" is started from the program's folder: the test companion plays
  # it there.
  add_dependencies(test_app_host_application tk_app_companion)
  add_custom_command(TARGET test_app_host_application POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:tk_app_companion>
      $<TARGET_FILE_DIR:test_app_host_application>/wizard)
endif()

# The settings dialog, its pages and the shortcut manager's files, over a recording backend; the
# General page also over the device layer's own address rules (an equipments manager that never
# starts, the solver layer's calls going to the library's test double).
add_library(tk_host_settings_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/settings_support/settings_fixture.cpp)
target_include_directories(tk_host_settings_test_support PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/settings_support)
target_link_libraries(tk_host_settings_test_support PUBLIC tk_host_test_support Qt5::Test
  PRIVATE tk_options)
tk_add_test_folder(test_app_host_settings ${CMAKE_CURRENT_LIST_DIR}/settings
  MAIN tk_host_test_main tk_host_settings_test_support tk_host_solver_base tk_cklib_double)

# The settings dialog on an X display of its own, over the library with a recording of the
# simulated suit open: screenshots of its pages (left in settings_screens/ beside the program) and
# an output format the library takes.
tk_add_test_folder(test_app_host_settings_library ${CMAKE_CURRENT_LIST_DIR}/settings_library XVFB
  MAIN tk_host_recording_test_main tk_host_settings_test_support tk_host_solver tk_qt_gl_driver_pin)

# The frame over the solver layer: against the library's test double (the calls it makes) and
# against the library itself (the application's whole life with a recording).
# The double is a target of the solver layer's tests (tests/app/solver).
tk_add_test_folder(test_app_host_solver_backend ${CMAKE_CURRENT_LIST_DIR}/solver_backend
  MAIN tk_host_test_main tk_host_solver_base tk_cklib_double)
add_library(tk_host_recording_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/recording_main.cpp)
target_link_libraries(tk_host_recording_test_main PUBLIC tk_host_test_support
  PRIVATE tk_app_solver tk_app_solver_fixtures tk_app_solver_test_headers tk_options)
tk_add_test_folder(test_app_host_solver_library ${CMAKE_CURRENT_LIST_DIR}/solver_library
  MAIN tk_host_recording_test_main tk_host_solver Qt5::Test)
if(TARGET test_app_host_solver_library)
  # A simulated hub on a pseudo-terminal is the device the application finds.
  tk_use_suitsim(test_app_host_solver_library)
  target_include_directories(test_app_host_solver_library PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device ${PROJECT_SOURCE_DIR}/tests)
endif()

# The development switch that calibrates the first device actor at the start, against the
# library's test double.
tk_add_test_folder(test_app_host_startup_calibration ${CMAKE_CURRENT_LIST_DIR}/startup_calibration
  MAIN core tk_host_solver_base tk_cklib_double Qt5::Test)

# The start of the device layer over a simulated hub on a pseudo-terminal, and the actor rows'
# commands through each family's helper.
tk_add_test_folder(test_app_host_device_startup ${CMAKE_CURRENT_LIST_DIR}/device_startup
  MAIN core tk_host_solver_base tk_cklib_double Qt5::Test)
if(TARGET test_app_host_device_startup)
  tk_use_suitsim(test_app_host_device_startup)
  target_include_directories(test_app_host_device_startup PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/app/comm/discovery_device
    ${PROJECT_SOURCE_DIR}/tests/app/comm/equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests/app/solver/bridge ${PROJECT_SOURCE_DIR}/tests)
endif()

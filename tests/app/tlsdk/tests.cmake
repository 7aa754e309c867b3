# The module-host framework as the application hosts it: the facade, the UI manager, the module
# settings, body sizes and device parameters, under the application frame's own entry point.
tk_add_test_folder(test_app_tlsdk ${CMAKE_CURRENT_LIST_DIR} MAIN tk_host_test_main tk_host tk_tlsdk
  Qt5::Test)

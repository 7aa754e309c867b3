# The module-host framework as the application hosts it (frame): the facade, the UI manager, the
# module settings, body sizes and device parameters, under the application frame's own entry point.
# And the framework alone over a stand-in host (standin): it links nothing of the application and
# reaches the application through the host's operations only.
tk_add_test_folder(test_app_tlsdk ${CMAKE_CURRENT_LIST_DIR}/frame MAIN tk_host_test_main tk_host
  tk_tlsdk tk_app_solver Qt5::Test)
tk_add_test_folder(test_app_tlsdk_standin ${CMAKE_CURRENT_LIST_DIR}/standin MAIN widgets tk_tlsdk)

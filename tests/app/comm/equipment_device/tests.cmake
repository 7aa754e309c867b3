# The legacy, Drivara and Tamber helpers behind equipment objects, talking to the suit
# simulator's receiver and hubs on pseudo-terminals; the Tamber hub's firmware update.
tk_add_test_folder(test_app_comm_equipment_device ${CMAKE_CURRENT_LIST_DIR} MAIN core
  tk_comm_equipment Qt5::Test)
if(TARGET test_app_comm_equipment_device)
  tk_use_suitsim(test_app_comm_equipment_device)
  target_include_directories(test_app_comm_equipment_device PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../equipment ${PROJECT_SOURCE_DIR}/tests/tools/suitsim_device
    ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/app/comm/equipment/src)
endif()

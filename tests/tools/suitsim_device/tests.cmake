# The simulator's device side, checked with the application's codec: the codec reads what the
# device sends, the device reads what the codec builds. The threads folder runs the device thread
# while other threads query and configure it.
foreach(folder link threads)
  set(name test_tools_suitsim_device)
  set(threads)
  if(folder STREQUAL "threads")
    set(name test_tools_suitsim_device_threads)
    set(threads THREADS)
  endif()
  tk_add_test_folder(${name} ${CMAKE_CURRENT_LIST_DIR}/${folder} ${threads} tk_kmcp)
  tk_use_suitsim(${name})
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()
# The simulator program's device mode, started as a process.
if(TARGET test_tools_suitsim_device)
  target_compile_definitions(test_tools_suitsim_device PRIVATE
    TK_SUITSIM_PROGRAM="$<TARGET_FILE:suitsim>")
  add_dependencies(test_tools_suitsim_device suitsim)
endif()

# The contract of the shipped library: programs that link only libCkLib.so and include only the
# public header, and a check that the library exports the functions the headers declare and
# nothing else.
if(NOT TK_TSAN)
  tk_add_test_folder(test_solver_contract ${CMAKE_CURRENT_LIST_DIR} CkLib)
  target_compile_definitions(test_solver_contract PRIVATE
    TK_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} TK_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TK_VERSION_BUILD=${PROJECT_VERSION_PATCH} TK_VERSION_REVISION=${PROJECT_VERSION_TWEAK})

  file(GLOB cklib_headers ${PROJECT_SOURCE_DIR}/solver/include/CkLib/*.h)
  add_test(NAME test_solver_contract_exports COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
    -DLIBRARY=$<TARGET_FILE:CkLib> "-DHEADERS=${cklib_headers}" -DAPI_MACRO=CKLIB_API
    -P ${CMAKE_CURRENT_LIST_DIR}/../../check_exports.cmake)
  # The check itself: with one header left out, the functions of the others are extra exports.
  list(FILTER cklib_headers EXCLUDE REGEX "ck_outputs\\.h$")
  add_test(NAME test_solver_contract_exports_check_fails COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
    -DLIBRARY=$<TARGET_FILE:CkLib> "-DHEADERS=${cklib_headers}" -DAPI_MACRO=CKLIB_API
    -P ${CMAKE_CURRENT_LIST_DIR}/../../check_exports.cmake)
  set_tests_properties(test_solver_contract_exports test_solver_contract_exports_check_fails
    PROPERTIES TIMEOUT 120)
  set_tests_properties(test_solver_contract_exports_check_fails PROPERTIES WILL_FAIL TRUE)
endif()

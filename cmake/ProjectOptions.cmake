# Warnings and sanitizers shared by every target of the project.
add_library(tk_options INTERFACE)
target_compile_options(tk_options INTERFACE -Wall -Wextra -Wpedantic)
if(TK_WERROR)
  target_compile_options(tk_options INTERFACE -Werror)
endif()
if(TK_SANITIZE)
  set(_tk_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_tk_san})
  add_link_options(${_tk_san})
endif()

# Adds every *.cpp of a folder (recursively) to a static library target of the project.
function(tk_glob_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# One test program per test folder. Starting a sanitized program costs far more than most tests,
# so ctest runs each program as a few shards (gtest's own sharding) rather than once per test case.
set(TK_TEST_SHARDS 4)
function(tk_add_test_folder name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tk_options GTest::gtest GTest::gmock GTest::gtest_main ${ARGN})
  math(EXPR last "${TK_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${TK_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

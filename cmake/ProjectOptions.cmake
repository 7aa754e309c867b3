# Warnings and sanitizers shared by every target of the project.
add_library(tk_options INTERFACE)
target_compile_options(tk_options INTERFACE -Wall -Wextra -Wpedantic)
if(TK_WERROR)
  target_compile_options(tk_options INTERFACE -Werror)
endif()
if(TK_SANITIZE AND TK_TSAN)
  message(FATAL_ERROR "TK_SANITIZE and TK_TSAN are separate builds: choose one")
endif()
if(TK_SANITIZE)
  set(_tk_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_tk_san})
  add_link_options(${_tk_san})
endif()
if(TK_TSAN)
  set(_tk_tsan -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_tk_tsan})
  add_link_options(${_tk_tsan})
endif()
# The sanitized test builds keep line tables and function names, all a sanitizer's report needs,
# and leave out the descriptions of types and variables: a third of the disk and much of the
# linkers' work for hundreds of test programs.
if(TK_SANITIZE OR TK_TSAN)
  add_compile_options(-g1)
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
#
#   tk_add_test_folder(<name> <dir> [THREADS] [XVFB] [MAIN gtest|core|widgets] <libs>...
#                      [ENV VAR=value...] [LABELS label...])
#
# MAIN picks the entry point: gtest's own (default), a QCoreApplication ("core", for QObject
# code with queued signals), a QApplication on the offscreen platform ("widgets"), for OpenGL code
# a QApplication on an X display ("gl"), or the name of a library target that holds an area's own
# main. A "gl" program (each shard) runs under scripts/with-xvfb.sh on an Xvfb of its own, so
# parallel programs never share a display; XVFB does the same for an area's own main.
# THREADS marks a folder whose tests hammer code from several threads: it is built and run by
# the ThreadSanitizer build too (TK_TSAN), which builds nothing else.
# LABELS name a group that runs alone (`ctest -L <label>`); target tk_<label>_tests builds it.
# ENV and LABELS take the words after them up to the next keyword: put them after the libraries.
set(TK_TEST_SHARDS 4)
add_custom_target(tk_thread_tests)
function(tk_add_test_folder name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "THREADS;XVFB" "MAIN" "ENV;LABELS")
  if(TK_TSAN AND NOT arg_THREADS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT arg_MAIN OR arg_MAIN STREQUAL "gtest")
    set(main GTest::gtest_main)
  elseif(arg_MAIN STREQUAL "core")
    set(main tk_qt_core_test_main)
  elseif(arg_MAIN STREQUAL "widgets")
    set(main tk_qt_widgets_test_main)
  elseif(arg_MAIN STREQUAL "gl")
    set(main tk_qt_gl_test_main)
  else()
    set(main ${arg_MAIN})  # an entry point of the area's own, e.g. one that builds its application
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tk_options GTest::gtest GTest::gmock ${main}
    ${arg_UNPARSED_ARGUMENTS})
  set(env ${arg_ENV})
  set(runner)
  if(arg_MAIN STREQUAL "gl" OR arg_XVFB)
    # The slow unwinder is no option here: the software GL driver allocates too much for it.
    set(runner ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh)
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  elseif(TK_SANITIZE AND NOT arg_MAIN MATCHES "^(|gtest|core)$")
    # Programs with a QGuiApplication: Qt's offscreen platform never frees its screen. The slow
    # unwinder sees through Qt's frames to the suppressed function (tests/lsan.supp).
    list(APPEND env "ASAN_OPTIONS=fast_unwind_on_malloc=0"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  elseif(TK_SANITIZE)
    # Every other program, and the programs it starts, hears the same suppressions (Qt's own
    # leaks at exit, tests/lsan.supp).
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  if(TK_TSAN)
    # Qt is not built with the sanitizer: the memory its own calls allocate, copy and free (a
    # queued signal's event crossing threads through Qt's queue, whose lock the sanitizer cannot
    # see) is not checked; every access of our code still is.
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=${TK_TSAN_SUPPRESSIONS}")
  endif()
  set(labels ${arg_LABELS})
  if(arg_THREADS)
    add_dependencies(tk_thread_tests ${name})
    list(APPEND labels threads)
  endif()
  foreach(label IN LISTS arg_LABELS)
    if(NOT TARGET tk_${label}_tests)
      add_custom_target(tk_${label}_tests)
    endif()
    add_dependencies(tk_${label}_tests ${name})
  endforeach()
  math(EXPR last "${TK_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${runner} $<TARGET_FILE:${name}> --gtest_brief=1)
    set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${TK_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};${env}")
    if(labels)
      set_tests_properties(${name}.${shard} PROPERTIES LABELS "${labels}")
    endif()
  endforeach()
endfunction()

# The folder of the programs that ship, with the data they load beside them (the 3D view's
# "Data/IVE", "Data/Font" and "Data/Log"). A shipped program sets its RUNTIME_OUTPUT_DIRECTORY
# to it.
set(TK_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

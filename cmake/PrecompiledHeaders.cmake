# Precompiled system headers for the C++ targets of the project.
#
# A sanitized debug compile spends most of its time parsing headers, and the same ones come back
# in nearly every file: the standard library, GoogleTest, Qt, Eigen, OpenSceneGraph. The targets
# that link the same of those libraries with the same compile options are of one kind, and share
# one precompiled header (REUSE_FROM) that a small object library of the kind builds
# (tk_pch_<kind>). A file only ever sees headers of libraries its target links, all of them system
# headers, so its warnings stay those of its own code; the build with -DTK_PCH=OFF stays clean
# too, so no file relies on a header it does not include itself.
#
# tk_precompile_project_headers() runs at the end of the configuration, when every target and every
# link is known: new libraries, programs and test folders get their headers without a line of
# their own. A source with compile options of its own (an optimised or vectorised file) and the C
# files keep their own parse.
option(TK_PCH "Precompile the system headers the project's targets share" ON)

# A kind with fewer C++ files than this shares the header of a smaller kind (a part of its
# headers), or has none: building a header costs about as much as a few files save.
set(TK_PCH_MIN_FILES 12)

# The header groups, each with the imported target that provides it.
set(_tk_pch_groups std gtest eigen qtcore qtwidgets osg)
set(_tk_pch_std_headers <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring>
  <functional> <map> <memory> <mutex> <string> <thread> <vector>)
set(_tk_pch_gtest_headers <gtest/gtest.h>)
set(_tk_pch_gtest_link GTest::gtest)
set(_tk_pch_eigen_headers <Eigen/Core> <Eigen/Geometry>)
set(_tk_pch_eigen_link Eigen3::Eigen)
set(_tk_pch_qtcore_headers <QByteArray> <QCoreApplication> <QDir> <QFile> <QObject> <QString>
  <QStringList>)
set(_tk_pch_qtcore_link Qt5::Core)
set(_tk_pch_qtwidgets_headers <QApplication> <QLabel> <QMenu> <QMessageBox> <QWidget>)
set(_tk_pch_qtwidgets_link Qt5::Widgets)
set(_tk_pch_osg_headers <osg/Group> <osg/MatrixTransform> <osg/Switch> <osg/ref_ptr>)
set(_tk_pch_osg_link osg::osg)

# The targets whose headers a target's files can include: its own links and, through them, their
# public links (a private link of a static library, $<LINK_ONLY:...>, gives no headers).
function(_tk_pch_reachable target out_var)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(NOT item OR item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# A target's header groups and the compile options a header must share with its files: those
# that change the code or the predefined macros (optimisation, floating point), the target's own
# and those its links pass on. Warnings do not matter, nor the options every target has; the
# group libraries' options the precompiling target gets by linking them too.
function(_tk_pch_classify target out_groups out_options)
  _tk_pch_reachable(${target} links)
  get_target_property(type ${target} TYPE)
  set(groups std)
  foreach(group IN LISTS _tk_pch_groups)
    if(DEFINED _tk_pch_${group}_link AND _tk_pch_${group}_link IN_LIST links)
      # GoogleTest only for programs: the test support libraries include it, but they are few.
      if(NOT group STREQUAL "gtest" OR type STREQUAL "EXECUTABLE")
        list(APPEND groups ${group})
      endif()
    endif()
  endforeach()
  get_target_property(options ${target} COMPILE_OPTIONS)
  foreach(link IN LISTS links)
    if(NOT link MATCHES "^(GTest|Eigen3|Qt5|osg)::")
      get_target_property(passed ${link} INTERFACE_COMPILE_OPTIONS)
      list(APPEND options ${passed})
    endif()
  endforeach()
  get_directory_property(everywhere DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
  set(kept)
  foreach(option IN LISTS options)
    # Every user of a header compiles position-independent code (tk_precompile_project_headers).
    if(option AND NOT option MATCHES "^-(W|fPIC$|fPIE$)" AND NOT option MATCHES "-NOTFOUND$"
       AND NOT option IN_LIST everywhere AND NOT option IN_LIST kept)
      list(APPEND kept ${option})
    endif()
  endforeach()
  set(${out_groups} ${groups} PARENT_SCOPE)
  set(${out_options} ${kept} PARENT_SCOPE)
endfunction()

function(_tk_pch_kind_name groups options out_var)
  string(REPLACE ";" "_" name "${groups};${options}")
  string(MAKE_C_IDENTIFIER "${name}" name)
  string(REGEX REPLACE "_+$" "" name "${name}")
  set(${out_var} ${name} PARENT_SCOPE)
endfunction()

# The C++ and C sources of a target, as listed.
function(_tk_pch_sources target out_cxx out_c)
  get_target_property(sources ${target} SOURCES)
  set(cxx)
  set(c)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND cxx ${source})
    elseif(source MATCHES "\\.c$")
      list(APPEND c ${source})
    endif()
  endforeach()
  set(${out_cxx} ${cxx} PARENT_SCOPE)
  set(${out_c} ${c} PARENT_SCOPE)
endfunction()

# Every target of the project that compiles C++, in the order of its folders.
function(_tk_pch_targets dir out_var)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      _tk_pch_sources(${target} cxx c)
      if(cxx)
        list(APPEND found ${target})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tk_pch_targets(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# The object library that builds a kind's precompiled header.
function(_tk_pch_add_builder kind groups options)
  set(builder tk_pch_${kind})
  if(TARGET ${builder})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch/${builder}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n")
  add_library(${builder} OBJECT ${source})
  set(headers)
  set(links tk_options)
  foreach(group IN LISTS groups)
    list(APPEND headers ${_tk_pch_${group}_headers})
    if(DEFINED _tk_pch_${group}_link)
      list(APPEND links ${_tk_pch_${group}_link})
    endif()
  endforeach()
  target_link_libraries(${builder} PRIVATE ${links})
  target_compile_options(${builder} PRIVATE ${options})
  target_precompile_headers(${builder} PRIVATE ${headers})
endfunction()

function(tk_precompile_project_headers)
  if(NOT TK_PCH)
    return()
  endif()
  _tk_pch_targets(${PROJECT_SOURCE_DIR} targets)
  # Each target's kind, and how many files each kind has.
  set(kinds)
  foreach(target IN LISTS targets)
    _tk_pch_classify(${target} groups options)
    _tk_pch_kind_name("${groups}" "${options}" kind)
    _tk_pch_sources(${target} cxx c)
    list(LENGTH cxx count)
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(files_${kind} 0)
      set(groups_${kind} ${groups})
      set(options_${kind} "${options}")
    endif()
    math(EXPR files_${kind} "${files_${kind}} + ${count}")
    set(kind_${target} ${kind})
  endforeach()
  foreach(target IN LISTS targets)
    set(kind ${kind_${target}})
    if(files_${kind} LESS TK_PCH_MIN_FILES)
      # The largest kind of the same options whose headers the target can all see.
      set(best)
      set(best_groups 0)
      foreach(other IN LISTS kinds)
        if(files_${other} LESS TK_PCH_MIN_FILES OR NOT options_${other} STREQUAL options_${kind})
          continue()
        endif()
        set(fits TRUE)
        foreach(group IN LISTS groups_${other})
          if(NOT group IN_LIST groups_${kind})
            set(fits FALSE)
          endif()
        endforeach()
        list(LENGTH groups_${other} size)
        if(fits AND (size GREATER best_groups OR
                     (size EQUAL best_groups AND files_${other} GREATER files_${best})))
          set(best ${other})
          set(best_groups ${size})
        endif()
      endforeach()
      set(kind ${best})
    endif()
    if(NOT kind)
      continue()
    endif()
    _tk_pch_add_builder(${kind} "${groups_${kind}}" "${options_${kind}}")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      # Programs compile position-independent code as libraries do, so that both share headers
      # (a program that links Qt already does: Qt asks for it).
      target_compile_options(${target} PRIVATE -fPIC)
    endif()
    # A header that does not fit after all (an option passed on in a way not looked at here) is
    # left aside with a warning, and the file compiles as it would without one.
    target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
    target_precompile_headers(${target} REUSE_FROM tk_pch_${kind})
    _tk_pch_sources(${target} cxx c)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS cxx c)
      get_source_file_property(own ${source} DIRECTORY ${source_dir} COMPILE_OPTIONS)
      if(own OR source IN_LIST c)
        set_source_files_properties(${source} DIRECTORY ${source_dir}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

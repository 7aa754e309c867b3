# The project's own target graph as the configured build holds it, written for the layer checks
# (tests/check_target_cycles.cmake, tests/check_floors.cmake). One line per target:
#   <target>|<folder>|<dependency>,<dependency>...
# <folder> is the target's folder relative to the source tree; the dependencies are the
# project's targets it links (LINK_LIBRARIES, INTERFACE_LINK_LIBRARIES) or takes objects from
# ($<TARGET_OBJECTS:...> among its sources). Imported targets, aliases and custom targets are
# left out: they are not ours or not code.

function(_tk_directory_targets dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tk_directory_targets(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# The project's targets that a list of link items or sources names.
function(_tk_named_targets out_var)
  set(named)
  foreach(item IN LISTS ARGN)
    # $<LINK_ONLY:x> carries a static library's private dependency; $<TARGET_OBJECTS:x> an object
    # library's objects. Other generator expressions name no target of ours.
    string(REGEX REPLACE "^\\$<(LINK_ONLY|TARGET_OBJECTS):([^<>]+)>$" "\\2" item "${item}")
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(imported "${item}" IMPORTED)
    if(NOT imported)
      list(APPEND named ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES named)
  set(${out_var} ${named} PARENT_SCOPE)
endfunction()

# The folder a target stands in: where it is made, or, for a library of headers only, the folder
# of its headers (CkLib's public header, for one, is made a target one folder above it).
function(_tk_target_folder target out_var)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  if(type STREQUAL "INTERFACE_LIBRARY" AND NOT sources)
    get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(include_dir IN LISTS include_dirs)
      if(IS_ABSOLUTE "${include_dir}" AND include_dir MATCHES "^${PROJECT_SOURCE_DIR}/")
        set(dir ${include_dir})
        break()
      endif()
    endforeach()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
  set(${out_var} ${folder} PARENT_SCOPE)
endfunction()

function(tk_write_target_graph file)
  _tk_directory_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    set(items)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES)
      get_target_property(values ${target} ${property})
      if(values)
        list(APPEND items ${values})
      endif()
    endforeach()
    _tk_named_targets(dependencies ${items})
    list(REMOVE_ITEM dependencies ${target})
    _tk_target_folder(${target} folder)
    list(JOIN dependencies "," joined)
    list(APPEND lines "${target}|${folder}|${joined}")
  endforeach()
  list(SORT lines)
  list(JOIN lines "\n" text)
  # Rewritten only when the graph changed, so that nothing that reads it is made again for nothing.
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}\n" @ONLY)
endfunction()

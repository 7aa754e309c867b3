# OpenSceneGraph as imported targets osg::<component> (osg::OpenThreads, osg::osg, osg::osgDB, ...).
# CMake's FindOpenSceneGraph only sets variables; these targets carry the include folder, the
# library and the components each one builds on, so a target links the components it uses by name.
# The targets are global: any folder added after the first include can link them.
if(TARGET osg::osg)
  return()
endif()

find_package(OpenSceneGraph 3.6 REQUIRED COMPONENTS
  osgDB osgGA osgViewer osgShadow osgText osgUtil osgAnimation osgManipulator)

function(_tk_osg_component name library)
  if(NOT library)
    message(FATAL_ERROR "OpenSceneGraph component ${name} not found")
  endif()
  add_library(osg::${name} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(osg::${name} PROPERTIES
    IMPORTED_LOCATION "${library}"
    INTERFACE_INCLUDE_DIRECTORIES "${OPENSCENEGRAPH_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

_tk_osg_component(OpenThreads "${OPENTHREADS_LIBRARY}" Threads::Threads)
_tk_osg_component(osg "${OSG_LIBRARY}" osg::OpenThreads)
_tk_osg_component(osgUtil "${OSGUTIL_LIBRARY}" osg::osg)
_tk_osg_component(osgDB "${OSGDB_LIBRARY}" osg::osgUtil)
_tk_osg_component(osgText "${OSGTEXT_LIBRARY}" osg::osgDB)
_tk_osg_component(osgGA "${OSGGA_LIBRARY}" osg::osgDB)
_tk_osg_component(osgViewer "${OSGVIEWER_LIBRARY}" osg::osgGA osg::osgText)
_tk_osg_component(osgShadow "${OSGSHADOW_LIBRARY}" osg::osgDB)
_tk_osg_component(osgAnimation "${OSGANIMATION_LIBRARY}" osg::osgViewer)
_tk_osg_component(osgManipulator "${OSGMANIPULATOR_LIBRARY}" osg::osgViewer)

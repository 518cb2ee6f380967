# Helpers shared by every folder's CMakeLists.
#
# Sources are collected by folder so that adding a file needs no edit here:
#   <folder>/*.cpp       logic (QtCore only, never QtGui or QtWidgets)
#   <folder>/ui/*.cpp    windows and widgets
#
# Every library is made by dicor_library; one made with LOGIC is a logic
# target, and dicor_check_layers (run once everything is defined) fails the
# configuration when such a target reaches Qt's Gui or Widgets module through
# any of the libraries it links.

function(dicor_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    # The folder itself as "." is globbed without "/./", so that EXCLUDE's
    # paths match the files found.
    set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    if(dir STREQUAL ".")
      set(base ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${base}/*.cpp ${base}/*.h ${base}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A library from the given folders (relative to the current source dir).
# Usage: dicor_library(name STATIC|SHARED [LOGIC] FOLDERS . [ui] [EXCLUDE files...] LINKS ... [PRIVATE_LINKS ...])
# EXCLUDE leaves out files of those folders (paths relative to the current source dir) that
# another library of the folder builds.
function(dicor_library name kind)
  cmake_parse_arguments(A "LOGIC" "" "FOLDERS;EXCLUDE;LINKS;PRIVATE_LINKS" ${ARGN})
  dicor_glob(srcs ${A_FOLDERS})
  foreach(f IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  if(NOT srcs)
    # An empty folder still gives a target others can link.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  if(A_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LINKS})
  endif()
  if(A_LOGIC)
    set_property(GLOBAL APPEND PROPERTY DICOR_LOGIC_TARGETS ${name})
  endif()
endfunction()

function(dicor_static_library name)
  dicor_library(${name} STATIC ${ARGN})
endfunction()

# The shared libraries (one runtime each, shared by the program and the
# other libraries) land beside the program like everything built.
function(dicor_shared_library name)
  dicor_library(${name} SHARED ${ARGN})
endfunction()

# Collects in `out` every library that `target` links, directly or through
# the libraries it links.
function(dicor_linked_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(TARGET ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
      endif()
      get_target_property(type ${current} TYPE)
      set(links)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${current} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND links ${iface})
      endif()
      foreach(l IN LISTS links)
        # Generator expressions wrap the private links of static libraries.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(NOT l MATCHES "^\\$<")
          list(APPEND queue ${l})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a logic target links Qt Widgets or Qt Gui.
function(dicor_check_layers)
  get_property(logic GLOBAL PROPERTY DICOR_LOGIC_TARGETS)
  foreach(t IN LISTS logic)
    dicor_linked_closure(${t} closure)
    foreach(forbidden Qt6::Widgets Qt::Widgets Qt6::Gui Qt::Gui)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "The logic target '${t}' links ${forbidden}: windows and widgets belong to a ui target.")
      endif()
    endforeach()
  endforeach()
endfunction()

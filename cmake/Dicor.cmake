# Helpers shared by every folder's CMakeLists.
#
# Sources are collected by folder so that adding a file needs no edit here:
#   <folder>/*.cpp       logic (QtCore only, never QtWidgets)
#   <folder>/ui/*.cpp    windows and widgets

function(dicor_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A static library from the given folders (relative to the current source dir).
# Usage: dicor_static_library(name FOLDERS . [ui] LINKS ...)
function(dicor_static_library name)
  cmake_parse_arguments(A "" "" "FOLDERS;LINKS" ${ARGN})
  dicor_glob(srcs ${A_FOLDERS})
  if(NOT srcs)
    # An empty folder still gives a target others can link.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINKS})
endfunction()

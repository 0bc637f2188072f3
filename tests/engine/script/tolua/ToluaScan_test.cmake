# cmake -DTOLUA_CMAKE=<Tolua.cmake> -DFIXTURES=<folder> -P ToluaScan_test.cmake
# The dependency scan of package files: pulled-in files are followed from their own
# folder, each file is listed once, missing ones are left out and cycles end.
cmake_minimum_required(VERSION 3.20)
include(${TOLUA_CMAKE})
courtside_tolua_scan(${FIXTURES}/root.pkg found)
set(expected ${FIXTURES}/sub/part.pkg ${FIXTURES}/code.h ${FIXTURES}/sub/inner.h)
foreach(file ${expected})
  if(NOT file IN_LIST found)
    message(FATAL_ERROR "missing dependency ${file}; found: ${found}")
  endif()
endforeach()
list(LENGTH found count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected 3 dependencies, found: ${found}")
endif()
message(STATUS "tolua package scan: ${count} dependencies")

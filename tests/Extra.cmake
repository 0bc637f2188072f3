# Additions to the generic test folders.

# The script tests bind a few probe classes of their own through the same tolua++
# pipeline as the engine and the system.
include(${PROJECT_SOURCE_DIR}/engine/script/Tolua.cmake)
if(TARGET engine_tests)
  courtside_tolua_generate(SCRIPT_PROBE_BINDINGS ${CMAKE_CURRENT_BINARY_DIR}/generated
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/script/fixtures/ScriptProbe.pkg)
  target_sources(engine_tests PRIVATE ${SCRIPT_PROBE_BINDINGS})
  target_include_directories(engine_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endif()

add_test(NAME tolua_package_scan
  COMMAND ${CMAKE_COMMAND} -DTOLUA_CMAKE=${PROJECT_SOURCE_DIR}/engine/script/Tolua.cmake
          -DFIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/engine/script/fixtures/scan
          -P ${CMAKE_CURRENT_SOURCE_DIR}/engine/script/ToluaScan_test.cmake)

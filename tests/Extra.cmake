# Additions to the generic test folders.

# The script tests bind a few probe classes of their own through the same tolua++
# pipeline as the engine and the system.
include(${PROJECT_SOURCE_DIR}/engine/script/tolua/Tolua.cmake)
if(TARGET engine_tests)
  courtside_tolua_generate(SCRIPT_PROBE_BINDINGS ${CMAKE_CURRENT_BINARY_DIR}/generated
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/script/fixtures/ScriptProbe.pkg)
  target_sources(engine_tests PRIVATE ${SCRIPT_PROBE_BINDINGS})
  target_include_directories(engine_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endif()

add_test(NAME tolua_package_scan
  COMMAND ${CMAKE_COMMAND} -DTOLUA_CMAKE=${PROJECT_SOURCE_DIR}/engine/script/tolua/Tolua.cmake
          -DFIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/engine/script/fixtures/scan
          -P ${CMAKE_CURRENT_SOURCE_DIR}/engine/script/tolua/ToluaScan_test.cmake)

# The project's Lua-level tests: every tests/lua/*.lua through the runner's script test
# driver, headless, at the design size.
if(TARGET courtside_runner)
  add_test(NAME lua_scripts
    COMMAND courtside_runner --test ${CMAKE_CURRENT_SOURCE_DIR}/lua --size 640x960)
  set_tests_properties(lua_scripts PROPERTIES TIMEOUT 300)
endif()

# A build without SDL, as on a phone: the core and the EGL surface alone make a complete
# shared library (every symbol resolved), and it needs no SDL library at run time.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/engine_without_sdl.cpp "")
add_library(engine_without_sdl SHARED ${CMAKE_CURRENT_BINARY_DIR}/engine_without_sdl.cpp)
target_link_libraries(engine_without_sdl PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,engine_core,engine_egl>" engine_headers)
target_link_options(engine_without_sdl PRIVATE -Wl,--no-undefined)
add_test(NAME engine_links_without_sdl
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:engine_without_sdl> -DOBJDUMP=${CMAKE_OBJDUMP}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/engine/NoSdl_test.cmake)

# The fuzz targets' bodies are replayed by the suites over tests/data/fuzz/<name>/.
set(FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
if(TARGET engine_tests)
  target_sources(engine_tests PRIVATE ${FUZZ_DIR}/engine_targets.cpp ${FUZZ_DIR}/corpus_files.cpp)
endif()
if(TARGET util_tests)
  target_sources(util_tests PRIVATE ${FUZZ_DIR}/system_targets.cpp ${FUZZ_DIR}/corpus_files.cpp)
endif()
if(TARGET runner_tests)
  target_sources(runner_tests PRIVATE ${FUZZ_DIR}/runner_targets.cpp ${FUZZ_DIR}/corpus_files.cpp)
endif()

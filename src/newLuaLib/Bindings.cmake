# One generated binding per package file of this folder: lua_<Module>.cpp and .h under
# the build tree's generated/ folder, giving tolua_<Module>_open for the module registry.
include(${PROJECT_SOURCE_DIR}/engine/script/tolua/Tolua.cmake)

file(GLOB COURTSIDE_PACKAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.pkg)
courtside_tolua_generate(COURTSIDE_GENERATED_BINDINGS
  ${CMAKE_CURRENT_BINARY_DIR}/generated ${COURTSIDE_PACKAGES})

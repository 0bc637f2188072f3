# Every dependency is a Debian package installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

# tolua++ 1.0.93: generator at build time, static runtime bound to LuaJIT at link time.
find_program(TOLUAPP_EXECUTABLE NAMES tolua++5.1 REQUIRED)
find_library(TOLUAPP_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)
find_path(TOLUAPP_INCLUDE_DIR tolua++.h REQUIRED)
add_library(toluapp STATIC IMPORTED GLOBAL)
set_target_properties(toluapp PROPERTIES IMPORTED_LOCATION ${TOLUAPP_LIBRARY})
# LuaJIT's headers must win over the Lua 5.1 headers that tolua++'s package pulls in.
target_include_directories(toluapp SYSTEM INTERFACE ${LUAJIT_INCLUDE_DIRS} ${TOLUAPP_INCLUDE_DIR})
target_link_libraries(toluapp INTERFACE PkgConfig::LUAJIT)

# lua-cjson and LuaSocket link no Lua of their own; their symbols bind to LuaJIT in our process.
find_library(LUA_CJSON_LIBRARY NAMES liblua5.1-cjson.so.0 lua5.1-cjson REQUIRED)
find_library(LUA_SOCKET_LIBRARY NAMES liblua5.1-socket.so.2 lua5.1-socket REQUIRED)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# tolua++ code generation shared by the engine's package files and the system's.
# courtside_tolua_generate(<out var> <generated dir> <pkg>...) adds one rule per package:
#   tolua++5.1 -L toluaext.lua -n <Module> -o <dir>/lua_<Module>.cpp -H <dir>/lua_<Module>.h <pkg>
# where <Module> is the package's file name without extension, so each package gives
# `int tolua_<Module>_open(lua_State*)`. Each rule depends on the package, on every file
# it pulls in ($pfile, $cfile, $hfile, $ifile, $lfile, followed recursively) and on
# the generator settings. The generated files live in the build tree only.
include_guard(GLOBAL)

set(COURTSIDE_TOLUA_EXT ${CMAKE_CURRENT_LIST_DIR}/../bindings/toluaext.lua CACHE INTERNAL "")

# Collects the files a package pulls in, relative to the package's folder.
function(courtside_tolua_scan pkg out_var)
  set(pending ${pkg})
  set(found)
  while(pending)
    list(POP_FRONT pending file)
    if(NOT EXISTS ${file} OR file IN_LIST found)
      continue()
    endif()
    list(APPEND found ${file})
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*\\$[pchil]file[ \t]*[\"<]")
    foreach(line ${lines})
      if(line MATCHES "\\$([pchil])file[ \t]*[\"<]([^\">]+)[\">]")
        set(kind ${CMAKE_MATCH_1})
        set(name ${CMAKE_MATCH_2})
        get_filename_component(name ${name} ABSOLUTE BASE_DIR ${dir})
        if(kind STREQUAL "p" OR kind STREQUAL "i")
          list(APPEND pending ${name})
        elseif(EXISTS ${name})
          list(APPEND found ${name})
        endif()
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM found ${pkg})
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

function(courtside_tolua_generate out_var gen_dir)
  set(outputs)
  set(headers)
  foreach(pkg ${ARGN})
    get_filename_component(pkg ${pkg} ABSOLUTE)
    get_filename_component(module ${pkg} NAME_WE)
    get_filename_component(pkg_dir ${pkg} DIRECTORY)
    courtside_tolua_scan(${pkg} deps)
    set(cpp ${gen_dir}/lua_${module}.cpp)
    set(hdr ${gen_dir}/lua_${module}.h)
    # tolua++ exits with 0 even when it cannot parse a package, and then writes nothing:
    # generating under a temporary name and renaming makes such a failure fail the build.
    add_custom_command(OUTPUT ${cpp} ${hdr}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gen_dir}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${cpp}.tmp ${hdr}.tmp
      COMMAND ${TOLUAPP_EXECUTABLE} -L ${COURTSIDE_TOLUA_EXT} -n ${module}
              -o ${cpp}.tmp -H ${hdr}.tmp ${pkg}
      COMMAND ${CMAKE_COMMAND} -E rename ${cpp}.tmp ${cpp}
      COMMAND ${CMAKE_COMMAND} -E rename ${hdr}.tmp ${hdr}
      WORKING_DIRECTORY ${pkg_dir}
      DEPENDS ${pkg} ${deps} ${COURTSIDE_TOLUA_EXT} ${TOLUAPP_EXECUTABLE}
      COMMENT "Generating Lua binding ${module}"
      VERBATIM)
    # A new $pfile line changes the dependencies: re-run the configure step.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pkg} ${deps})
    # Generated code is tolua++'s, not ours: its warnings are not ours to fix.
    set_source_files_properties(${cpp} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-w")
    list(APPEND outputs ${cpp})
    list(APPEND headers ${hdr})
  endforeach()
  # courtside_bindings generates every binding without compiling anything: scripts/test
  # runs clang-tidy before the builds, and our sources include the generated headers.
  if(NOT TARGET courtside_bindings)
    add_custom_target(courtside_bindings)
  endif()
  string(MD5 bindings_id "${CMAKE_CURRENT_SOURCE_DIR};${gen_dir}")
  add_custom_target(courtside_bindings_${bindings_id} DEPENDS ${outputs} ${headers})
  add_dependencies(courtside_bindings courtside_bindings_${bindings_id})
  set(${out_var} ${outputs} PARENT_SCOPE)

endfunction()

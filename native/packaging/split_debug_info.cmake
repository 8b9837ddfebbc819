# Build step (cmake -P): splits the executable (or the web extension, a shared library) into a
# stripped copy for the package and its debug information, filed under its build id where
# debuggers look for it (<DEBUG_ROOT>/.build-id/<first two hex digits>/<rest>.debug). The
# stripped copy names the debug file in its .gnu_debuglink section. The built file itself stays
# as it is.
#
# -DOBJCOPY=… -DREADELF=… -DEXECUTABLE=<built executable or library> -DSTRIPPED=<copy to write>
# -DDEBUG_ROOT=<folder, emptied first>
execute_process(COMMAND ${READELF} --notes ${EXECUTABLE} OUTPUT_VARIABLE notes
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${EXECUTABLE} has no build id; link it with --build-id")
endif()
set(debug_file ${DEBUG_ROOT}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)

# A previous build's debug file has another build id: start from an empty folder.
file(REMOVE_RECURSE ${DEBUG_ROOT})
get_filename_component(debug_dir ${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_dir})

execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${EXECUTABLE}
                        ${debug_file}
                COMMAND_ERROR_IS_FATAL ANY)
# As Debian's own packages strip executables: no symbols, no compiler comments.
execute_process(COMMAND ${OBJCOPY} --strip-all --remove-section=.comment --remove-section=.note
                        --add-gnu-debuglink=${debug_file} ${EXECUTABLE} ${STRIPPED}
                COMMAND_ERROR_IS_FATAL ANY)

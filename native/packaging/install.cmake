# Installation: the stripped executable and web extension, the desktop entry and icons, the AppStream metainfo,
# the manual page, the copyright file and changelog that Debian expects, and apart from them
# the executable's debug information.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

set(_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(_packaging_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(_metainfo ${_packaging_out}/${VELMORA_BUNDLE_IDENTIFIER}.metainfo.xml)

# The web site is a setting: escape it for XML and give it the trailing slash that the
# screenshot path is joined to.
set(VELMORA_WEBSITE_URL_XML "${VELMORA_WEBSITE_URL}")
if(NOT VELMORA_WEBSITE_URL_XML MATCHES "/$")
  string(APPEND VELMORA_WEBSITE_URL_XML "/")
endif()
string(REPLACE "&" "&amp;" VELMORA_WEBSITE_URL_XML "${VELMORA_WEBSITE_URL_XML}")
string(REPLACE "<" "&lt;" VELMORA_WEBSITE_URL_XML "${VELMORA_WEBSITE_URL_XML}")
configure_file(${_packaging_dir}/velmora.metainfo.xml.in ${_metainfo} @ONLY)
configure_file(${_packaging_dir}/velmora.1.in ${_packaging_out}/velmora.1 @ONLY)
configure_file(${_packaging_dir}/changelog ${_packaging_out}/changelog COPYONLY)

# Debian wants both compressed to the maximum and without a time stamp (-9n); -k keeps the
# configured file, which is the command's input on the next build.
foreach(_document velmora.1 changelog)
  add_custom_command(
    OUTPUT ${_packaging_out}/${_document}.gz
    COMMAND gzip -9nkf ${_packaging_out}/${_document}
    DEPENDS ${_packaging_out}/${_document}
    VERBATIM)
endforeach()

# The bundled libraries' part of the copyright file follows the page's lock file.
find_program(VELMORA_NODE node REQUIRED)
add_custom_command(
  OUTPUT ${_packaging_out}/copyright
  COMMAND ${VELMORA_NODE} ${_packaging_dir}/write_copyright.mjs ${_packaging_dir}/copyright.head
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/page ${_packaging_out}/copyright
  DEPENDS ${_packaging_dir}/write_copyright.mjs ${_packaging_dir}/copyright.head
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/page/package-lock.json
  COMMENT "Listing the copyright and licenses of the page's libraries"
  VERBATIM)

# The installed executable is a stripped copy; its debug information goes to velmora-dbgsym.
add_custom_command(
  OUTPUT ${_packaging_out}/bin/velmora
  COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
          -DEXECUTABLE=$<TARGET_FILE:velmora> -DSTRIPPED=${_packaging_out}/bin/velmora
          -DDEBUG_ROOT=${_packaging_out}/debug -P ${_packaging_dir}/split_debug_info.cmake
  DEPENDS velmora ${_packaging_dir}/split_debug_info.cmake
  COMMENT "Splitting the debug information off the installed executable"
  VERBATIM)

# The same for the web extension; its debug information goes beside the executable's.
set(_packaged_extension ${_packaging_out}/web-extensions/${VELMORA_WEB_EXTENSION_FILE})
add_custom_command(
  OUTPUT ${_packaged_extension}
  COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
          -DEXECUTABLE=$<TARGET_FILE:velmora_web_extension> -DSTRIPPED=${_packaged_extension}
          -DDEBUG_ROOT=${_packaging_out}/debug-web-extension
          -P ${_packaging_dir}/split_debug_info.cmake
  DEPENDS velmora_web_extension ${_packaging_dir}/split_debug_info.cmake
  COMMENT "Splitting the debug information off the installed web extension"
  VERBATIM)

add_custom_target(velmora_package_files ALL
  DEPENDS ${_packaging_out}/bin/velmora ${_packaged_extension} ${_packaging_out}/velmora.1.gz
          ${_packaging_out}/changelog.gz ${_packaging_out}/copyright)

# Component "runtime" is the velmora package, "dbgsym" the velmora-dbgsym package.
install(PROGRAMS ${_packaging_out}/bin/velmora DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT runtime)
# Where the shell looks for it, relative to its own folder (see shell.cmake).
install(FILES ${_packaged_extension} DESTINATION ${VELMORA_INSTALLED_WEB_EXTENSION_DIR}
        COMPONENT runtime)
# Named after the bundle identifier, as AppStream and software centres expect.
install(FILES ${_packaging_dir}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${VELMORA_BUNDLE_IDENTIFIER}.desktop COMPONENT runtime)
foreach(_size 16 32 48 64 128 256 512)
  install(FILES ${_packaging_dir}/../icons/${_size}x${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME velmora.png COMPONENT runtime)
endforeach()
install(FILES ${_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)
install(FILES ${_packaging_out}/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT runtime)
install(FILES ${_packaging_out}/copyright ${_packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora COMPONENT runtime)

install(DIRECTORY ${_packaging_out}/debug/ ${_packaging_out}/debug-web-extension/
        DESTINATION lib/debug COMPONENT dbgsym)
# As in Debian's own -dbgsym packages, the documentation folder is a link to velmora's.
file(CREATE_LINK velmora ${_packaging_out}/velmora-dbgsym-doc SYMBOLIC)
install(FILES ${_packaging_out}/velmora-dbgsym-doc DESTINATION ${CMAKE_INSTALL_DATADIR}/doc
        RENAME velmora-dbgsym COMPONENT dbgsym)

include(${_packaging_dir}/package.cmake)

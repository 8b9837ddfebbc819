# The Debian packages (CPack), one per install component: velmora ("runtime") and
# velmora-dbgsym ("dbgsym", the debug information under /usr/lib/debug/.build-id). Install
# rules of any other component stay out of both; the devstack has none.
#
# CPack's own debug-symbol split (CPACK_DEBIAN_DEBUGINFO_PACKAGE) is not used: with CMake 3.25
# it writes the staging folder's absolute path into the -dbgsym package's md5sums.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dbgsym)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR norvik)
set(CPACK_PACKAGE_CONTACT "norvik <velmora@norvik.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${VELMORA_WEBSITE_URL})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Each description's first line is the package's summary. (CPack's own description file
# would be XML-escaped on the way.)
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt _description)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "desktop instant-messaging client\n${_description}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION net)
# dpkg-shlibdeps finds the linked libraries; the script-message replies of the bridge need 2.40.
# libcurl is loaded by the first command, not linked, so shlibdeps cannot see it: named here,
# at the oldest version the transfers accept.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0 (>= 2.40), libcurl4 (>= 7.87.0)")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The interface is Chinese; without a CJK font its text shows as empty boxes.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-zenhei")

set(CPACK_DEBIAN_DBGSYM_PACKAGE_NAME velmora-dbgsym)
string(CONCAT CPACK_DEBIAN_DBGSYM_DESCRIPTION "debug symbols for velmora\n"
       "The debug information of the velmora executable, filed under its build id,\n"
       "for debuggers and crash reports.")
set(CPACK_DEBIAN_DBGSYM_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DBGSYM_PACKAGE_DEPENDS "velmora (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DBGSYM_PACKAGE_SHLIBDEPS OFF)
include(CPack)

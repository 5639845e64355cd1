# The Debian package, made by CPack from the install rules of cmake/install.cmake:
#   cmake --workflow --preset package      (or: cpack --preset default)
# gives build/default/kestor_<version>-<release>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestor)
set(CPACK_PACKAGE_VENDOR "KESTOR developers")
set(CPACK_PACKAGE_CONTACT "KESTOR developers <kestor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plan how to cut bars of stock with the least waste")
# The extended description as it goes into the control file: lines of at most 80
# characters, which CPack indents by one blank.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "KESTOR works out how to cut straight bars of stock (tubes, profiles, rods,"
  "timber) into the pieces that are needed, wasting as little as possible."
  "The part lengths with their quantities, up to four bar lengths in stock and"
  "the cut width go into its windows; it shows the cutting plan with the least"
  "waste it finds, or, in its least-stock mode, the plan that uses the least"
  "total bar length. The plan is also drawn to scale as a cutting diagram for"
  "the workshop. A calculation report goes to the printer, into a text file or"
  "into a PDF file, which can end with the cutting diagram. Part lists can be"
  "kept in files and read back, added to or scaled.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

# The release counts packages of one version; it starts again at 1 with a new version.
# packaging/changelog has an entry for every version-release.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the programs link (Qt, the C and C++ runtime).
# READ ME hands the user guide to xdg-open; without it the program still works. The
# windows' layouts are drawn for the letter widths of Liberation Sans; without it they
# take the closest sans-serif, scaled to those widths.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-liberation")

include(CPack)

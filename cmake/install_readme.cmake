# Installs the installed tree's README, its paths under share/quilry/ made the ones this
# installation uses (share/doc/quilry/ in a Debian package). Run by cmake --install.
file(READ "${QUILRY_SOURCE}/doc/README.installed.md" readme)
string(REPLACE "share/quilry/" "${QUILRY_SHAREDIR}/" readme "${readme}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUILRY_SHAREDIR}")
file(MAKE_DIRECTORY "${target}")
file(WRITE "${target}/README.md" "${readme}")
message(STATUS "Installing: ${target}/README.md")

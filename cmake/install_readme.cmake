# Installs the installed tree's README, its paths under share/quilry/ made the ones this
# installation uses (share/doc/quilry/ in a Debian package). Run by cmake --install.
file(READ "${QUILRY_SOURCE}/doc/README.installed.md" readme)
# A longer folder takes its extra width from the spaces after it in the listing's columns.
string(LENGTH "${QUILRY_SHAREDIR}" width)
math(EXPR grow "${width} - 12")
if(grow GREATER 0)
  string(REPEAT " " ${grow} pad)
  string(REGEX REPLACE "(share/quilry/[^ \n]*)  ${pad}" "\\1  " readme "${readme}")
endif()
string(REPLACE "share/quilry/" "${QUILRY_SHAREDIR}/" readme "${readme}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUILRY_SHAREDIR}")
file(MAKE_DIRECTORY "${target}")
file(WRITE "${target}/README.md" "${readme}")
message(STATUS "Installing: ${target}/README.md")

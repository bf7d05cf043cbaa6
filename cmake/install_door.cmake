# Installs the door wrapper script with the path of this installation's quilry in it, in
# place of the /opt/quilry the README shows, and the settings file it reads where one is
# set. Run by cmake --install, which sets CMAKE_INSTALL_PREFIX to the prefix given there.
file(READ "${QUILRY_SOURCE}/examples/quilry-door" door)
string(REPLACE "/opt/quilry/bin/quilry" "${CMAKE_INSTALL_PREFIX}/${QUILRY_BINDIR}/quilry" door "${door}")
if(QUILRY_DOOR_SETTINGS)
  string(REPLACE "settings=\"\"" "settings=\"${QUILRY_DOOR_SETTINGS}\"" door "${door}")
endif()
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUILRY_SHAREDIR}/examples")
file(MAKE_DIRECTORY "${target}")
file(WRITE "${target}/quilry-door" "${door}")
file(CHMOD "${target}/quilry-door" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
message(STATUS "Installing: ${target}/quilry-door")

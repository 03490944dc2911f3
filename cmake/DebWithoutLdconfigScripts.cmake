# Run by CPack once the Debian package is made (CPACK_POST_BUILD_SCRIPTS): takes out the
# postinst and postrm that only call ldconfig, which the package's ldconfig trigger already has
# run, and builds the package again from the same files, owned by root as before.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig-scripts)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    # What CPack writes: "set -e", and ldconfig inside an "if" on the script's argument.
    file(READ ${tree}/DEBIAN/${script} text)
    string(REGEX REPLACE "#![^\n]*|set -e|if [^\n]*then|\nfi|[ \t\n]" "" rest "${text}")
    if(NOT rest STREQUAL "ldconfig")
      message(FATAL_ERROR "${deb}: its ${script} does more than call ldconfig:\n${text}")
    endif()
    file(REMOVE ${tree}/DEBIAN/${script})
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()

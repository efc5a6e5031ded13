# The man page, the examples and the Debian package (cpack -G DEB).

include(GNUInstallDirs)

# Debian installs man pages compressed; gzip -n keeps the archive the same
# from build to build.
set(OSTREL_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/docs/ostrel.1)
find_program(OSTREL_GZIP gzip)
if(OSTREL_GZIP)
  set(OSTREL_MAN_GZ ${CMAKE_CURRENT_BINARY_DIR}/ostrel.1.gz)
  add_custom_command(
    OUTPUT ${OSTREL_MAN_GZ}
    COMMAND ${CMAKE_COMMAND} -E copy ${OSTREL_MAN_PAGE} ${CMAKE_CURRENT_BINARY_DIR}/ostrel.1
    COMMAND ${OSTREL_GZIP} -9 -n -f ${CMAKE_CURRENT_BINARY_DIR}/ostrel.1
    DEPENDS ${OSTREL_MAN_PAGE}
    VERBATIM)
  add_custom_target(ostrel_man_page ALL DEPENDS ${OSTREL_MAN_GZ})
  install(FILES ${OSTREL_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${OSTREL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The demo scripts (examples/demo*.scr) need the demo device, which is not
# installed.
set(OSTREL_EXAMPLE_SCRIPTS nightly-config.scr several-hosts.scr paged-command.scr linux-host.scr
    config-filter.rules)
list(TRANSFORM OSTREL_EXAMPLE_SCRIPTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/examples/)
install(FILES ${OSTREL_EXAMPLE_SCRIPTS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/examples/run-many
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ostrel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run a script of commands on remote hosts over telnet")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ostrel runs a script of commands on remote hosts over telnet, with nobody"
  "at the keyboard. It logs in by recognising the host's prompts, sends the"
  "commands, answers pager prompts and copies every byte of output to standard"
  "output or a log file. It is made for devices that speak only telnet and for"
  "unattended runs from cron.")
set(CPACK_PACKAGE_CONTACT "ostrel maintainers <ostrel@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program links the C and C++ runtime libraries, PCRE2 and libsodium;
# dpkg-shlibdeps names their versions when it is there (Debian: dpkg-dev).
find_program(OSTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(OSTREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libpcre2-8-0, libsodium23")
endif()

include(CPack)

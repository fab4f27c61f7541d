# Installation of the manual page, shell completions and documents, and the
# Debian package of vevivivuve.
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVVV_TESTS=OFF
#   cmake --build build/release
#   (cd build/release && cpack -G DEB)     # -> vevivivuve_0.1.0_amd64.deb
#
# The package holds the client with its manual page, completions and
# documents: the install component "Unspecified", to which the binary's own
# install rule and the rules below belong. morlen-sim is a test tool and has
# no install rule; anything installed under another component stays out of
# the package.
include(GNUInstallDirs)

# Manual page, compressed as Debian ships them when gzip is at hand.
set(vvv_man_source ${PROJECT_SOURCE_DIR}/doc/vevivivuve.1)
find_program(VVV_GZIP gzip)
if(VVV_GZIP)
  set(vvv_man_dir ${PROJECT_BINARY_DIR}/doc)
  set(vvv_man ${vvv_man_dir}/vevivivuve.1.gz)
  add_custom_command(
    OUTPUT ${vvv_man}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vvv_man_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${vvv_man_source} ${vvv_man_dir}/vevivivuve.1
    COMMAND ${VVV_GZIP} -9nf ${vvv_man_dir}/vevivivuve.1
    DEPENDS ${vvv_man_source}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(vvv_man ALL DEPENDS ${vvv_man})
else()
  set(vvv_man ${vvv_man_source})
endif()
install(FILES ${vvv_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completions, where each shell looks for completions of installed packages.
install(FILES ${PROJECT_SOURCE_DIR}/completions/vevivivuve.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vevivivuve)
# zsh looks in share/zsh/vendor-completions for the system's packages (prefix
# /usr) and in share/zsh/site-functions under /usr/local. The prefix is known
# only when installing (cmake --install --prefix); the package is staged in a
# folder that ends in /usr.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr/?$\")
    set(vvv_zsh_dir vendor-completions)
  else()
    set(vvv_zsh_dir site-functions)
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/completions/_vevivivuve\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${vvv_zsh_dir}\")
")
install(FILES ${PROJECT_SOURCE_DIR}/completions/vevivivuve.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# Documents.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(license LICENSE COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${license})
    install(FILES ${PROJECT_SOURCE_DIR}/${license} DESTINATION ${CMAKE_INSTALL_DOCDIR}
            RENAME copyright)
  endif()
endforeach()

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vevivivuve)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vevivivuve developers")
set(CPACK_PACKAGE_CONTACT "vevivivuve developers <vevivivuve@morlen.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Command line tool for querying morlen admin API")
set(CPACK_PACKAGE_DESCRIPTION
    "vevivivuve talks to the admin interface of a running morlen mesh-network router
daemon over UDP (bencoded requests, optional password authentication). It calls
any admin function (cexec), sends router and switch pings, looks up routes to
IPv6 destinations, shows the daemon's peers and sessions as tables, and
converts and generates node keys locally.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Runtime dependencies: dpkg-shlibdeps derives them from the binary when it is
# there (dpkg-dev); otherwise this list, which is what it derives on Debian 12.
find_program(VVV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VVV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(VVV_STATIC_DEPS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36), libsodium23 (>= 0.6.0)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libfmt9 (>= 9.1.0+ds1), libgcc-s1 (>= 3.0), libre2-9 (>= 20201101+dfsg), libsodium23 (>= 0.6.0), libstdc++6 (>= 11)")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)

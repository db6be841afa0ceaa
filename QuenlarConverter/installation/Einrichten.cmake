# Install step: the launcher and the manual page name the installed program
# by its path, so they are filled in with the prefix given to cmake --install
# (not the one the build was configured with). file(INSTALL) honours DESTDIR
# and lists the files in install_manifest.txt.
set(_bin "${CMAKE_INSTALL_PREFIX}/${QUENLAR_BINDIR}")
set(QUENLAR_EXEC "${_bin}/quenlar-converter")
set(QUENLAR_PRAEFIX "${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY ${QUENLAR_ZWISCHEN})
configure_file(${QUENLAR_VORLAGEN}/quenlar-converter.desktop.in ${QUENLAR_ZWISCHEN}/${QUENLAR_ANWENDUNG}.desktop @ONLY)
configure_file(${QUENLAR_VORLAGEN}/quenlar-converter.1.in ${QUENLAR_ZWISCHEN}/quenlar-converter.1 @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUENLAR_DATADIR}/applications" TYPE FILE
     FILES ${QUENLAR_ZWISCHEN}/${QUENLAR_ANWENDUNG}.desktop)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUENLAR_MANDIR}/man1" TYPE FILE
     FILES ${QUENLAR_ZWISCHEN}/quenlar-converter.1)

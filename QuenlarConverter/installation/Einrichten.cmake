# Install step: the launcher and the manual page name the installed program
# by its path, so they are filled in with the prefix given to cmake --install
# (not the one the build was configured with). file(INSTALL) honours DESTDIR
# and lists the files in install_manifest.txt.
set(_bin "${CMAKE_INSTALL_PREFIX}/${QUENLAR_BINDIR}")
set(QUENLAR_EXEC "${_bin}/quenlar-converter")
set(QUENLAR_PRAEFIX "${CMAKE_INSTALL_PREFIX}")
# The filled-in files are made in a folder of their own per prefix, so that
# installs into different prefixes at the same time (the tests do that)
# never copy each other's, and removed once installed.
string(MD5 _fuer "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_zwischen ${QUENLAR_ZWISCHEN}/${_fuer})
file(MAKE_DIRECTORY ${_zwischen})
configure_file(${QUENLAR_VORLAGEN}/quenlar-converter.desktop.in ${_zwischen}/${QUENLAR_ANWENDUNG}.desktop @ONLY)
configure_file(${QUENLAR_VORLAGEN}/quenlar-converter.1.in ${_zwischen}/quenlar-converter.1 @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUENLAR_DATADIR}/applications" TYPE FILE
     FILES ${_zwischen}/${QUENLAR_ANWENDUNG}.desktop)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUENLAR_MANDIR}/man1" TYPE FILE
     FILES ${_zwischen}/quenlar-converter.1)
file(REMOVE_RECURSE ${_zwischen})

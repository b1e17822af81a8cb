# What `cmake --install` puts where, and the Debian package CPack builds from it (scripts/package.sh).
include(GNUInstallDirs)

set(MARBETO_APP_ID io.github.marbeto.Marbeto)
set(MARBETO_DATA ${PROJECT_SOURCE_DIR}/data)
# The package's maintainer, also the signer of its changelog.
set(MARBETO_MAINTAINER "Equipo de Marbeto <maintainers@users.noreply.c-seed-92d7547f.example>"
    CACHE STRING "Maintainer field of the Debian package")

install(TARGETS marbeto marbeto-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${MARBETO_DATA}/${MARBETO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MARBETO_DATA}/${MARBETO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Manual pages and the package's changelog go compressed, as Debian's policy asks; -n keeps name and
# time out of the gzip header, so that the same sources give the same package. The version has no
# Debian revision (the packaging lives with the sources), so the changelog is "changelog", not
# "changelog.Debian". The manual pages get the version as the programs print it (the tests read them
# in man/).
set(MARBETO_COMPRESSED ${PROJECT_BINARY_DIR}/compressed)
configure_file(${MARBETO_DATA}/debian/changelog.in ${MARBETO_COMPRESSED}/changelog @ONLY)
configure_file(${MARBETO_DATA}/man/marbeto.1.in ${PROJECT_BINARY_DIR}/man/marbeto.1 @ONLY)
configure_file(${MARBETO_DATA}/man/marbeto-cli.1.in ${PROJECT_BINARY_DIR}/man/marbeto-cli.1 @ONLY)
set(MARBETO_COMPRESSED_FILES)
foreach(input ${PROJECT_BINARY_DIR}/man/marbeto.1 ${PROJECT_BINARY_DIR}/man/marbeto-cli.1
        ${MARBETO_COMPRESSED}/changelog)
    get_filename_component(name ${input} NAME)
    add_custom_command(OUTPUT ${MARBETO_COMPRESSED}/${name}.gz
        COMMAND gzip -9n -c ${input} > ${MARBETO_COMPRESSED}/${name}.gz
        DEPENDS ${input}
        COMMENT "Comprimiendo ${name}")
    list(APPEND MARBETO_COMPRESSED_FILES ${MARBETO_COMPRESSED}/${name}.gz)
endforeach()
add_custom_target(marbeto_compressed ALL DEPENDS ${MARBETO_COMPRESSED_FILES})

install(FILES ${MARBETO_COMPRESSED}/marbeto.1.gz ${MARBETO_COMPRESSED}/marbeto-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(MARBETO_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/marbeto)
install(FILES ${MARBETO_DATA}/debian/copyright ${MARBETO_COMPRESSED}/changelog.gz DESTINATION ${MARBETO_DOCDIR})
# What lintian is told to accept, each for a reason given in the file.
install(FILES ${MARBETO_DATA}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME marbeto)

# Dolphin's menu. Executable, because Dolphin trusts a service menu outside the system's folders only
# when it is (an install under ~/.local).
install(FILES ${MARBETO_DATA}/kio/${MARBETO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The types of md5sum's, sha*sum's and b2sum's lists, which the system's MIME database lacks, so that a
# double-click on such a list opens Marbeto's check of it.
install(FILES ${MARBETO_DATA}/mime/${MARBETO_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# Nautilus reads scripts only from each user's own folder: they are installed beside the program, for
# linking from there (README, "Instalar").
install(PROGRAMS
        "${MARBETO_DATA}/nautilus/Marbeto - Generar Hash"
        "${MARBETO_DATA}/nautilus/Marbeto - Corroborar Hash"
        "${MARBETO_DATA}/nautilus/Marbeto - Consultar Hash"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/marbeto/nautilus-scripts)
# Where python3-nautilus is installed, the "Marbeto" submenu needs no linking; the scripts stay for
# systems without it.
install(FILES ${MARBETO_DATA}/nautilus/marbeto_nautilus.py DESTINATION ${CMAKE_INSTALL_DATADIR}/nautilus-python/extensions)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marbeto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Marbeto")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "marca archivos con el HASH MD5 de su contenido en el nombre")
# The summary above is the package's first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Marbeto pone en el nombre de un archivo el resumen MD5 de su contenido
(informe.pdf pasa a ser informe_<32 dígitos hexadecimales>.pdf), comprueba
más tarde un archivo marcado contra su contenido actual y muestra el resumen
de cualquier archivo.
.
Trae el programa de ventanas, marbeto, que se abre desde el administrador de
archivos, y marbeto-cli, que hace lo mismo desde la terminal sobre muchos
archivos a la vez.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MARBETO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, the command line opens liburing only when it reads many
# files and libcrypto (OpenSSL 3's, for SHA-1 and SHA-2) only when such a digest is asked for, so
# dpkg-shlibdeps cannot see that any of them is needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, liburing2, libssl3")
# Spanish texts of Qt's own buttons and dialogs ("Sí", "Abrir", "Cancelar").
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

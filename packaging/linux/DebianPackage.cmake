# The Linux install set: the program, its desktop entry, its icons in the hicolor theme and its
# AppStream metadata, all named by the application id so the desktop ties them together.
# `cmake --install` and the .deb (cpack in the build folder) hold exactly the same files.

include(GNUInstallDirs)

set(velmora_app_id tech.velmora.launcher)
set(velmora_linux_dir "${CMAKE_CURRENT_LIST_DIR}")
set(velmora_icons "${PROJECT_SOURCE_DIR}/icons")

install(TARGETS velmora-launcher RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${velmora_linux_dir}/${velmora_app_id}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

configure_file("${velmora_linux_dir}/${velmora_app_id}.metainfo.xml"
               "${CMAKE_CURRENT_BINARY_DIR}/${velmora_app_id}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${velmora_app_id}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Every rendered PNG size, and the SVG source as the scalable icon.
file(GLOB velmora_png_icons CONFIGURE_DEPENDS "${velmora_icons}/png/velmora-launcher-*.png")
foreach(png IN LISTS velmora_png_icons)
    string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size "${png}")
    install(FILES "${png}" RENAME "${velmora_app_id}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${velmora_icons}/velmora-launcher.svg" RENAME "${velmora_app_id}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

# velmora_install_gzipped(SOURCE NAME DESTINATION): configures SOURCE, compresses it the way
# Debian wants (gzip -9, no name or time stamp) and installs it as NAME.gz.
function(velmora_install_gzipped source name destination)
    set(plain "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    configure_file("${source}" "${plain}" @ONLY)
    add_custom_command(
        OUTPUT "${plain}.gz"
        COMMAND gzip -9 -n -f -k "${plain}"
        DEPENDS "${plain}"
        VERBATIM)
    add_custom_target(velmora_gzip_${name} ALL DEPENDS "${plain}.gz")
    install(FILES "${plain}.gz" DESTINATION "${destination}")
endfunction()

# Debian wants the copyright and a compressed changelog in the documentation folder; the version
# has no Debian revision (a native package), so the changelog is changelog.gz. And a manual page.
set(velmora_doc "${CMAKE_INSTALL_DATADIR}/doc/velmora-launcher")
install(FILES "${velmora_linux_dir}/copyright" DESTINATION "${velmora_doc}")
velmora_install_gzipped("${velmora_linux_dir}/changelog" changelog "${velmora_doc}")
velmora_install_gzipped("${velmora_linux_dir}/velmora-launcher.1" velmora-launcher.1
                        "${CMAKE_INSTALL_MANDIR}/man1")

# --- the .deb
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-launcher)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Velmora <packages@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installs, updates and opens the Velmora products")
# CPack puts the summary first, as the synopsis; this is the extended description after it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmora Launcher installs, updates, opens and removes Tavelle Engine, Tavelle\n"
    "Zerith IDE and the Orvanta Gaming Hub from one window, and keeps itself up to\n"
    "date. Every download is checked against its published SHA-256 checksum.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_SITE_URL}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# dpkg-shlibdeps names the libraries' packages; xdg-utils opens folders and web pages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

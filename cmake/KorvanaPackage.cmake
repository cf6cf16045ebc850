# Debian packages through CPack (scripts/package): korvana (the client and its Updater, with the
# desktop files) and korvana-service (the service with its systemd unit, and the release tool).
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for packages, so that /etc lands in /etc.

set(KORVANA_MAINTAINER "Korvana maintainers <maintainers@korvana.example.com>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvana)
set(CPACK_PACKAGE_VENDOR "Korvana developers")
set(CPACK_PACKAGE_CONTACT "${KORVANA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${KORVANA_CLIENT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.korvana.example.com")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVANA_MAINTAINER}")

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME korvana)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION net)
# Chinese glyphs, an input method that reaches Qt 6 applications, and Qt's Wayland platform.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS
  "fonts-wqy-microhei | fonts-noto-cjk, fcitx5-frontend-qt6 | ibus, qt6-wayland")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
  "desktop client of the Korvana task marketplace
Members publish tasks with a price and a requirement, browse and filter the
task hall, chat with a publisher about a task and follow the tasks they took
on. Includes korvana-updater, which replaces the client with a signed
release where the member may write to the program's folder.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME korvana-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
# libpq comes in through the program's shared libraries; the database server and the balancer
# may as well run on other machines.
set(CPACK_DEBIAN_SERVICE_PACKAGE_SUGGESTS "postgresql, nginx")
set(CPACK_COMPONENT_SERVICE_DESCRIPTION
  "Korvana reference service and update server
Answers every request of the Korvana client and serves the published client
release. Runs as a systemd service with a user of its own, on a SQLite
database under /var/lib/korvana-service or, as several nodes behind a
balancer, on one PostgreSQL database. Includes korvana-sign, which makes
release keys and signed release folders.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/korvana-service/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/korvana-service/postinst
  ${PROJECT_SOURCE_DIR}/packaging/korvana-service/prerm
  ${PROJECT_SOURCE_DIR}/packaging/korvana-service/postrm)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

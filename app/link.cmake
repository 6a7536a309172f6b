# Libraries of the application areas beyond the platform layers: spdlog for the loggers and
# minizip for the feedback archive.
target_link_libraries(quorvane_app PUBLIC PkgConfig::SPDLOG PkgConfig::MINIZIP)
# libcurl for the application's own HTTP requests.
target_link_libraries(quorvane_app PUBLIC PkgConfig::CURL)

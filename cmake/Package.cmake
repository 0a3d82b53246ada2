# The installed package: CMake config (find_package(Spryte) gives Veko::Tensel and
# Veko::Spryte) and pkg-config files.
include(CMakePackageConfigHelpers)

set(SPRYTE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Spryte)
install(EXPORT SpryteTargets NAMESPACE Veko:: DESTINATION ${SPRYTE_CMAKE_DIR})
configure_package_config_file(cmake/SpryteConfig.cmake.in
    ${PROJECT_BINARY_DIR}/SpryteConfig.cmake INSTALL_DESTINATION ${SPRYTE_CMAKE_DIR}
    PATH_VARS SPRYTE_DATA_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SpryteConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SpryteConfig.cmake
              ${PROJECT_BINARY_DIR}/SpryteConfigVersion.cmake
        DESTINATION ${SPRYTE_CMAKE_DIR})

# The files find the prefix from where they lie, so the package can be moved whole.
file(RELATIVE_PATH SPRYTE_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" SPRYTE_PC_TO_PREFIX "${SPRYTE_PC_TO_PREFIX}")
foreach(pc tensel spryte)
    configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# Third-party dependencies, all from Debian packages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

# Standalone Asio is header-only; C++20 coroutines are used throughout.
add_library(vvv_asio INTERFACE)
target_compile_definitions(vvv_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
                                              ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
target_link_libraries(vvv_asio INTERFACE Threads::Threads)

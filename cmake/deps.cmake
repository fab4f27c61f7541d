# Third-party dependencies, all from Debian packages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

# Standalone Asio is header-only; C++20 coroutines are used throughout.
# ASIO_DISABLE_STD_ALIGNED_ALLOC: Asio decides between aligned_alloc/free and
# operator new/delete for its handler memory by a libstdc++ macro that exists
# only once some libstdc++ header came first, so files that include Asio first
# and files that do not compiled different inline allocators, and in optimised
# builds memory taken by one was freed by the other. Fixed here, the choice is
# the same in every file.
add_library(vvv_asio INTERFACE)
target_compile_definitions(vvv_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED
                                              ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1
                                              ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(vvv_asio INTERFACE Threads::Threads)

# RE2 and fmt as the project's targets link them: shared by default (what a
# distribution package wants), or static with VVV_STATIC_DEPS, which also links
# the C++ runtime statically. Mapping fewer shared libraries halves the start-up
# time of a short command such as `util key2ip6`.
add_library(vvv_re2 INTERFACE)
add_library(vvv_fmt INTERFACE)
if(VVV_STATIC_DEPS)
  find_library(RE2_STATIC_LIBRARY NAMES libre2.a REQUIRED)
  target_include_directories(vvv_re2 INTERFACE ${RE2_INCLUDE_DIRS})
  target_link_libraries(vvv_re2 INTERFACE ${RE2_STATIC_LIBRARY} Threads::Threads)
  target_link_libraries(vvv_fmt INTERFACE fmt::fmt-header-only)
  add_link_options(-static-libstdc++ -static-libgcc)
else()
  target_link_libraries(vvv_re2 INTERFACE PkgConfig::RE2)
  target_link_libraries(vvv_fmt INTERFACE fmt::fmt)
endif()

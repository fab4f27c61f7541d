# Common compile settings and helpers for the project's own targets.
add_library(vvv_options INTERFACE)
target_compile_options(vvv_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
if(VVV_WERROR)
  target_compile_options(vvv_options INTERFACE -Werror)
endif()
if(VVV_SANITIZE AND VVV_TSAN)
  message(FATAL_ERROR "VVV_SANITIZE and VVV_TSAN cannot be combined: ThreadSanitizer excludes AddressSanitizer")
endif()
if(VVV_SANITIZE)
  # _GLIBCXX_ASSERTIONS also checks indexes within a container's allocated
  # room, which AddressSanitizer cannot tell from valid elements.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
                      -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
elseif(VVV_TSAN)
  # The config-file read runs on a worker thread beside the event loop.
  # _GLIBCXX_ASSERTIONS adds bounds checks to the standard containers.
  # -Wno-tsan: Asio's fences, which ThreadSanitizer does not model, would
  # otherwise fail a -Werror build (a missed fence could only add reports).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(NOT VVV_FUZZ)
  # Each function and object in a section of its own, unreferenced ones
  # dropped at link time: a smaller binary maps and relocates fewer pages
  # when a short command starts.
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections -Wl,-O1)
endif()

# vvv_library(NAME SOURCES... DEPS ...): a static library for one subsystem.
function(vvv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vvv_options)
endfunction()

# vvv_test(NAME SOURCES... DEPS ...): a GoogleTest binary registered with ctest.
function(vvv_test name)
  if(NOT VVV_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main vvv_options)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

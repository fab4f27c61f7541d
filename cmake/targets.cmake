# Common compile settings and helpers for the project's own targets.
add_library(vvv_options INTERFACE)
target_compile_options(vvv_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
if(VVV_WERROR)
  target_compile_options(vvv_options INTERFACE -Werror)
  # GCC 12 at -O3 reports overlapping copies that cannot happen in
  # "literal" + std::string (its bug 105651); they stay warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(vvv_options INTERFACE -Wno-error=restrict)
  endif()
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
  if(VVV_HARDEN)
    # The hardening a distribution package is built with: stack canaries and
    # probes, control-flow protection where the target has it, checked
    # fixed-size libc calls (glibc checks them only in optimised code), and
    # relocations resolved at start and then made read-only.
    include(CheckCXXCompilerFlag)
    foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
      string(MAKE_C_IDENTIFIER "VVV_HAS${flag}" have)
      check_cxx_compiler_flag(${flag} ${have})
      if(${have})
        add_compile_options(${flag})
      endif()
    endforeach()
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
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

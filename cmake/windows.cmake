# The Windows build: the seams with their Windows backend, the real clocks, the simulated desktop, the portable
# modules of the typing engine, and (with KERBO_TESTS) the tests that run under Wine. GoogleTest is built from the
# sources Debian's googletest package ships, since no mingw build of it exists as a package.
find_package(Threads REQUIRED)

kerbo_wurzel(plattform)
kerbo_wurzel(app)

add_subdirectory(plattform)
# Of the typing engine only the modules that are plain standard C++ on the seams (the clipboard and window
# functions, the hooks' classification); the rest needs the snippet library.
add_subdirectory(app/motor ${CMAKE_BINARY_DIR}/app/motor EXCLUDE_FROM_ALL)

if(KERBO_TESTS)
  enable_testing()
  set(KERBO_GOOGLETEST_QUELLEN /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KERBO_GOOGLETEST_QUELLEN} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(ziel gtest gtest_main gmock gmock_main)
    # Its sources are not ours: no warnings of ours, none turned into errors.
    target_compile_options(${ziel} PRIVATE -w)
    if(NOT TARGET GTest::${ziel})
      add_library(GTest::${ziel} ALIAS ${ziel})
    endif()
  endforeach()
  include(GoogleTest)
  add_subdirectory(tests/win32)
endif()

# GoogleTest from the source that Debian's googletest package installs.
set(VTL_GTEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${VTL_GTEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# One ctest entry per test program: every Wine process start costs time.
function(vtl_test name)
  # WRAPPER: a script that starts what the program talks to (a local server), runs it as
  # `script <build tree> <name>` and stops it again.
  cmake_parse_arguments(T "" "WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/test_resources.rc)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src/app
                             ${CMAKE_SOURCE_DIR}/installation/Languages)
  target_compile_options(${name} PRIVATE ${VTL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest)
  target_link_options(${name} PRIVATE -mconsole)
  # Run from the build tree's C: view (scripts/test links C:\vtl-build to it), so the
  # program folders that windows under test create stay inside the test prefix.
  if(WINE_EXECUTABLE AND T_WRAPPER)
    add_test(NAME ${name} COMMAND bash ${T_WRAPPER} ${CMAKE_BINARY_DIR} ${name})
  elseif(WINE_EXECUTABLE)
    add_test(NAME ${name} COMMAND ${WINE_EXECUTABLE} "C:\\vtl-build\\tests\\${name}.exe")
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

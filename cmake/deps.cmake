# Third-party code compiled into the programs: SQLite (amalgamation) and minizip, both
# prepared from Debian's sources by scripts/setup; zlib from libz-mingw-w64-dev.
# A toolchain that already provides them (vcpkg, MSYS2) is used instead when found.
find_package(SQLite3 QUIET)
if(SQLite3_FOUND)
  add_library(vtl_sqlite INTERFACE)
  target_link_libraries(vtl_sqlite INTERFACE SQLite::SQLite3)
else()
  if(NOT EXISTS ${VTL_DEPS_DIR}/sqlite/sqlite3.c)
    message(FATAL_ERROR "SQLite sources missing: run scripts/setup")
  endif()
  add_library(vtl_sqlite STATIC ${VTL_DEPS_DIR}/sqlite/sqlite3.c)
  target_include_directories(vtl_sqlite SYSTEM PUBLIC ${VTL_DEPS_DIR}/sqlite)
  target_compile_definitions(vtl_sqlite PRIVATE SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_DEFAULT_FOREIGN_KEYS=1 SQLITE_WIN32_MALLOC)
  target_compile_options(vtl_sqlite PRIVATE -w)
endif()

# Linked into the programs: the installer ships no zlib1.dll, and a Windows without one
# would refuse to start them (Wine happens to carry its own).
set(ZLIB_USE_STATIC_LIBS ON)
if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")  # a build folder made before this
  unset(ZLIB_LIBRARY_RELEASE CACHE)
endif()
find_package(ZLIB REQUIRED)
if(NOT EXISTS ${VTL_DEPS_DIR}/minizip/zip.c)
  message(FATAL_ERROR "minizip sources missing: run scripts/setup")
endif()
add_library(vtl_minizip STATIC
  ${VTL_DEPS_DIR}/minizip/zip.c ${VTL_DEPS_DIR}/minizip/unzip.c
  ${VTL_DEPS_DIR}/minizip/ioapi.c ${VTL_DEPS_DIR}/minizip/iowin32.c)
target_include_directories(vtl_minizip SYSTEM PUBLIC ${VTL_DEPS_DIR}/minizip)
target_compile_options(vtl_minizip PRIVATE -w)
target_link_libraries(vtl_minizip PUBLIC ZLIB::ZLIB)

# xxHash, header only (compiled inline where it is used): Debian's libxxhash-dev header,
# copied by scripts/setup. An installed package (vcpkg, MSYS2) is used when found.
add_library(vtl_xxhash INTERFACE)
find_package(xxHash CONFIG QUIET)
if(xxHash_FOUND)
  target_link_libraries(vtl_xxhash INTERFACE xxHash::xxhash)
elseif(EXISTS ${VTL_DEPS_DIR}/xxhash/xxhash.h)
  target_include_directories(vtl_xxhash SYSTEM INTERFACE ${VTL_DEPS_DIR}/xxhash)
else()
  message(FATAL_ERROR "xxhash.h missing: run scripts/setup")
endif()

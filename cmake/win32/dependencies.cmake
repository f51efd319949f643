# Third-party code for the Windows build, from Debian only: the header-only libraries of the Linux build,
# used header-only here, and cpp-httplib's single header from Debian's source package (fetched by
# scripts/windows-deps.sh). No OpenSSL: hashing and random bytes use BCrypt, HTTPS uses WinHTTP.
# The same target names as on Linux stand for them, so the link lines are shared.
set(QUENLOW_WIN_DEPS "${CMAKE_SOURCE_DIR}/build/windows-deps" CACHE PATH "Fetched sources for the Windows build")
if(NOT EXISTS "${QUENLOW_WIN_DEPS}/httplib/httplib.cc" OR NOT EXISTS "${QUENLOW_WIN_DEPS}/spdlog/spdlog.cpp"
   OR NOT EXISTS "${QUENLOW_WIN_DEPS}/libzip/lib/libzip.a")
  message(FATAL_ERROR "The Windows sources in ${QUENLOW_WIN_DEPS} are missing: run scripts/windows-deps.sh (make windows does)")
endif()

# Only the wanted folders of the build machine's /usr/include: all of it would hide mingw's C library.
set(WIN_INCLUDE "${CMAKE_BINARY_DIR}/third_party/include")
file(MAKE_DIRECTORY "${WIN_INCLUDE}")
foreach(dir nlohmann fmt spdlog toml++ rapidjson)
  if(NOT EXISTS "${WIN_INCLUDE}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${WIN_INCLUDE}/${dir}" SYMBOLIC)
  endif()
endforeach()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)  # libz-mingw-w64-dev; the Linux httplib also speaks gzip

# cpp-httplib's implementation, compiled once.
add_library(quenlow_httplib STATIC "${QUENLOW_WIN_DEPS}/httplib/httplib.cc")
target_include_directories(quenlow_httplib PUBLIC "${QUENLOW_WIN_DEPS}/httplib")
target_compile_definitions(quenlow_httplib PUBLIC CPPHTTPLIB_ZLIB_SUPPORT)
# The listen queue as platform::LISTEN_QUEUE (httplib's 5 drops a burst of new connections); only
# the implementation reads it.
target_compile_definitions(quenlow_httplib PRIVATE CPPHTTPLIB_LISTEN_BACKLOG=512)
target_link_libraries(quenlow_httplib PUBLIC ZLIB::ZLIB ws2_32 crypt32)
target_compile_options(quenlow_httplib PRIVATE -w)

foreach(name nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto
             PkgConfig::COMPRESS PkgConfig::LIBZIP)
  add_library(${name} INTERFACE IMPORTED)
endforeach()
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${WIN_INCLUDE}")
# {fmt} and spdlog compiled once, from Debian's sources (scripts/windows-deps.sh), as on Linux:
# header-only, their implementation would be compiled again in every file that includes them.
add_library(quenlow_fmt STATIC "${QUENLOW_WIN_DEPS}/fmt/format.cc" "${QUENLOW_WIN_DEPS}/fmt/os.cc")
target_include_directories(quenlow_fmt PUBLIC "${WIN_INCLUDE}")
add_library(quenlow_spdlog STATIC "${QUENLOW_WIN_DEPS}/spdlog/spdlog.cpp" "${QUENLOW_WIN_DEPS}/spdlog/async.cpp"
  "${QUENLOW_WIN_DEPS}/spdlog/cfg.cpp" "${QUENLOW_WIN_DEPS}/spdlog/color_sinks.cpp"
  "${QUENLOW_WIN_DEPS}/spdlog/file_sinks.cpp" "${QUENLOW_WIN_DEPS}/spdlog/stdout_sinks.cpp")
target_compile_definitions(quenlow_spdlog PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL SPDLOG_WCHAR_FILENAMES)
target_link_libraries(quenlow_spdlog PUBLIC quenlow_fmt)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_LINK_LIBRARIES quenlow_fmt)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_LINK_LIBRARIES quenlow_spdlog)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES INTERFACE_LINK_LIBRARIES quenlow_httplib)
# Reply compression: gzip only, there is no Brotli encoder for this build.
set_target_properties(PkgConfig::COMPRESS PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
# libzip, cross-built from Debian's source package as a static library (scripts/windows-deps.sh).
# An imported library of its own, so the linker sees zlib after it whatever else links zlib first.
add_library(quenlow_libzip STATIC IMPORTED)
set_target_properties(quenlow_libzip PROPERTIES
  IMPORTED_LOCATION "${QUENLOW_WIN_DEPS}/libzip/lib/libzip.a"
  INTERFACE_INCLUDE_DIRECTORIES "${QUENLOW_WIN_DEPS}/libzip/include"
  INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;advapi32")
set_target_properties(PkgConfig::LIBZIP PROPERTIES INTERFACE_LINK_LIBRARIES quenlow_libzip)
# The OpenSSL names carry the Windows libraries that replace it.
set_target_properties(OpenSSL::SSL PROPERTIES INTERFACE_LINK_LIBRARIES "winhttp")
set_target_properties(OpenSSL::Crypto PROPERTIES INTERFACE_LINK_LIBRARIES "bcrypt;ole32;shell32;uuid;user32")

# googletest from Debian's source package (/usr/src/googletest), found by find_package(GTest) via this folder.
set(GTest_DIR "${CMAKE_SOURCE_DIR}/cmake/win32" CACHE PATH "" FORCE)

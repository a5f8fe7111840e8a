# Every third-party library comes from a Debian package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Bullet REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

# Debian ships stb's implementations compiled into libstb.
find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
add_library(kestrel_stb INTERFACE)
target_include_directories(kestrel_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(kestrel_stb INTERFACE ${STB_LIBRARY})

add_library(kestrel_bullet INTERFACE)
target_include_directories(kestrel_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(kestrel_bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour has no CMake config on Debian.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib DetourCrowd DetourTileCache Detour Recast)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  list(APPEND RECAST_LIBRARIES ${RECAST_${lib}_LIBRARY})
endforeach()
add_library(kestrel_recast INTERFACE)
target_include_directories(kestrel_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(kestrel_recast INTERFACE ${RECAST_LIBRARIES})

if(KESTREL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KESTREL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

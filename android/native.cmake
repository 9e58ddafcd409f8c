# The native part of the Android build (libmain.so, which SDL's activity loads), included by
# the project's CMakeLists.txt when the Android NDK's toolchain configures it (Gradle's
# externalNativeBuild, android/app/build.gradle). The libraries the desktop takes from Debian
# are built here from their sources, each at a pinned release; SDL2 is a shared library of
# its own (SDL's activity loads libSDL2.so first), the others are linked into libmain.so.
include(FetchContent)
set(BUILD_SHARED_LIBS OFF)
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL2IMAGE_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2IMAGE_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2MIXER_SAMPLES OFF CACHE BOOL "" FORCE)
# The game's sounds are WAV files: no other decoder is built.
foreach(codec OPUS FLAC MOD MIDI MP3 VORBIS WAVPACK)
  set(SDL2MIXER_${codec} OFF CACHE BOOL "" FORCE)
endforeach()
set(BOX2D_BUILD_UNIT_TESTS OFF CACHE BOOL "" FORCE)
set(BOX2D_BUILD_TESTBED OFF CACHE BOOL "" FORCE)
set(JSON_BuildTests OFF CACHE BOOL "" FORCE)

FetchContent_Declare(SDL2 GIT_REPOSITORY https://github.com/libsdl-org/SDL.git GIT_TAG release-2.26.5)
FetchContent_Declare(SDL2_image GIT_REPOSITORY https://github.com/libsdl-org/SDL_image.git GIT_TAG release-2.6.3)
FetchContent_Declare(SDL2_ttf GIT_REPOSITORY https://github.com/libsdl-org/SDL_ttf.git GIT_TAG release-2.20.1)
FetchContent_Declare(SDL2_mixer GIT_REPOSITORY https://github.com/libsdl-org/SDL_mixer.git GIT_TAG release-2.6.3)
FetchContent_Declare(box2d GIT_REPOSITORY https://github.com/erincatto/box2d.git GIT_TAG v2.4.1)
FetchContent_Declare(nlohmann_json GIT_REPOSITORY https://github.com/nlohmann/json.git GIT_TAG v3.11.2)
FetchContent_Declare(sqlite URL https://www.sqlite.org/2023/sqlite-amalgamation-3400100.zip)
FetchContent_MakeAvailable(SDL2 SDL2_image SDL2_ttf SDL2_mixer box2d nlohmann_json sqlite)
add_library(zsqlite STATIC ${sqlite_SOURCE_DIR}/sqlite3.c)
target_include_directories(zsqlite PUBLIC ${sqlite_SOURCE_DIR})

# The same sources as the desktop game (globbed in CMakeLists.txt), the start-up included.
add_library(main SHARED ${ENGINE_SOURCES} ${GAME_SOURCES} ${APP_SOURCES})
target_include_directories(main PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(main PRIVATE -Wall -Wextra)
target_link_libraries(main PRIVATE SDL2::SDL2 SDL2_image::SDL2_image-static SDL2_ttf::SDL2_ttf-static
                      SDL2_mixer::SDL2_mixer-static box2d nlohmann_json::nlohmann_json zsqlite android log)

# The browser build: the libraries that scripts/web built into ZEPHLUME_WEB_PREFIX, under the
# target names the desktop build finds them by, and the page made of the game.
if(NOT ZEPHLUME_WEB_PREFIX OR NOT EXISTS ${ZEPHLUME_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "ZEPHLUME_WEB_PREFIX must name the libraries scripts/web builds; run scripts/web")
endif()
set(web_prefix ${ZEPHLUME_WEB_PREFIX})

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${web_prefix}/include/SDL2 ${web_prefix}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${web_prefix}/lib/libSDL2_ttf.a ${web_prefix}/lib/libSDL2_image.a
  ${web_prefix}/lib/libSDL2_mixer.a ${web_prefix}/lib/libfreetype.a ${web_prefix}/lib/libSDL2.a)
add_library(box2d::box2d INTERFACE IMPORTED)
target_link_libraries(box2d::box2d INTERFACE ${web_prefix}/lib/libbox2d.a)
add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_link_libraries(SQLite::SQLite3 INTERFACE ${web_prefix}/lib/libsqlite3.a)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)  # the page runs on one thread

# C++20 coroutines under their C++20 names; exceptions are caught (the data readers rely on it).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/include)
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# The page: build-web/index.html with index.js, index.wasm and index.data (the assets, with
# the synthesized sounds and the game's font) beside it.
function(zephlume_web_page target)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html"
    LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html;${CMAKE_SOURCE_DIR}/web/pre.js")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMINIFY_HTML=0 -sFORCE_FILESYSTEM=1
    # SDL's audio resumes the browser's audio on the first touch or key.
    "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json"
    "SHELL:-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']"
    -lidbfs.js
    "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
    # The page's files are laid out as a game unpacked in one folder: assets/ beside the
    # binary (which is at /), the synthesized sounds among them.
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${CMAKE_BINARY_DIR}/assets/sound@/assets/sound")
  # The game's font, cut at build time (without it the page has no font to draw with).
  if(TARGET zephlume_font)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${CMAKE_BINARY_DIR}/assets/fonts@/assets/fonts")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZEPHLUME_FONT_FILE})
  endif()
endfunction()

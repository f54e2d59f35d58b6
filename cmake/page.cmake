# The embedded page: the page build (npm in ui/) runs as part of the build,
# then tools/embed_assets.cpp compresses its files into a generated source.
set(TARNVIK_UI_DIST "" CACHE PATH "A built page to embed when TARNVIK_BUILD_UI is OFF")
set(TARNVIK_ICON_RGBA "${CMAKE_SOURCE_DIR}/icons/icon-32x32.rgba" CACHE FILEPATH "The 32 x 32 raw RGBA window icon")

set(_page_gen_dir ${CMAKE_BINARY_DIR}/generated/page)
set(_ui_dir ${CMAKE_SOURCE_DIR}/ui)

# The page's tools come from `npm ci` in ui/; without them the build would
# stop much later with "vite: not found". Checked on every configure.
function(tarnvik_require_page_tools)
  foreach(tool IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/ui/node_modules/.bin/${tool})
      message(FATAL_ERROR "ui/node_modules is missing: run scripts/setup.sh (or npm ci in ui/)")
    endif()
  endforeach()
endfunction()

if(TARNVIK_BUILD_UI)
  find_program(TARNVIK_NPM npm REQUIRED)
  tarnvik_require_page_tools(vite)
  set(_page_dir ${CMAKE_BINARY_DIR}/page/dist)
  set(_page_stamp ${CMAKE_BINARY_DIR}/page/build.stamp)
  file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS
    ${_ui_dir}/src/* ${_ui_dir}/public/*)
  file(GLOB _page_top_files CONFIGURE_DEPENDS
    ${_ui_dir}/*.html ${_ui_dir}/*.json ${_ui_dir}/*.ts ${_ui_dir}/*.js ${_ui_dir}/*.mjs ${_ui_dir}/*.cjs)
  # The page build writes hashed names, so an old output directory would keep
  # files of earlier builds: start from an empty one every time.
  add_custom_command(
    OUTPUT ${_page_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_page_dir}
    COMMAND ${CMAKE_COMMAND} -E env
            TARNVIK_UI_OUT_DIR=${_page_dir}
            VITE_THEME_SERVER=${TARNVIK_THEME_SERVER}
            VITE_GUIDE_HOST=${TARNVIK_GUIDE_HOST}
            ${TARNVIK_NPM} run build
    COMMAND ${CMAKE_COMMAND} -E touch ${_page_stamp}
    WORKING_DIRECTORY ${_ui_dir}
    DEPENDS ${_page_sources} ${_page_top_files}
    COMMENT "Building the page"
    VERBATIM)
  set(_page_depends ${_page_stamp})
else()
  if(NOT TARNVIK_UI_DIST)
    message(FATAL_ERROR "TARNVIK_BUILD_UI is OFF: set TARNVIK_UI_DIST to a built page")
  endif()
  set(_page_dir ${TARNVIK_UI_DIST})
  file(GLOB_RECURSE _page_depends CONFIGURE_DEPENDS ${_page_dir}/*)
endif()

# A host tool: it only runs during the build.
add_executable(embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)

add_custom_command(
  OUTPUT ${_page_gen_dir}/embedded_page.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_page_gen_dir}
  COMMAND embed_assets ${_page_dir} ${TARNVIK_ICON_RGBA} ${_page_gen_dir}/embedded_page.cpp
  DEPENDS embed_assets ${_page_depends} ${TARNVIK_ICON_RGBA}
  COMMENT "Embedding the page"
  VERBATIM)

# Tests compare what the program serves with the files of the built page.
set_property(GLOBAL PROPERTY TARNVIK_PAGE_DIR ${_page_dir})
set(TARNVIK_EMBEDDED_PAGE_SOURCE ${_page_gen_dir}/embedded_page.cpp)

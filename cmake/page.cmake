# The web page, built by Vite from ui/ into the build tree at build time and
# embedded into the executable from there (never committed).
#
# vorlane_page_dir: the folder the built page lands in; target vorlane_page
# builds it.
set(vorlane_page_dir "${PROJECT_BINARY_DIR}/page")
if(NOT TARGET vorlane_page)
  file(GLOB_RECURSE vorlane_page_inputs CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/ui/src/*" "${PROJECT_SOURCE_DIR}/ui/public/*")
  list(APPEND vorlane_page_inputs
    "${PROJECT_SOURCE_DIR}/ui/index.html" "${PROJECT_SOURCE_DIR}/ui/package-lock.json"
    "${PROJECT_SOURCE_DIR}/ui/vite.config.ts" "${PROJECT_SOURCE_DIR}/ui/tailwind.config.js"
    "${PROJECT_SOURCE_DIR}/ui/postcss.config.js" "${PROJECT_SOURCE_DIR}/ui/tsconfig.json")
  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/ui/node_modules")
    message(FATAL_ERROR "ui/node_modules is missing; run scripts/setup.sh")
  endif()
  # The page shows its package's version: it must be the program's.
  file(READ "${PROJECT_SOURCE_DIR}/ui/package.json" vorlane_page_package)
  string(JSON vorlane_page_version GET "${vorlane_page_package}" version)
  if(NOT vorlane_page_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "ui/package.json has version ${vorlane_page_version}, the project ${PROJECT_VERSION}")
  endif()
  list(APPEND vorlane_page_inputs "${PROJECT_SOURCE_DIR}/ui/package.json")
  find_program(VORLANE_NPM npm REQUIRED)
  add_custom_command(
    OUTPUT "${vorlane_page_dir}/index.html"
    COMMAND "${VORLANE_NPM}" run --silent build -- --outDir "${vorlane_page_dir}" --emptyOutDir --logLevel warn
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/ui"
    DEPENDS ${vorlane_page_inputs}
    COMMENT "Building the page (Vite)"
    VERBATIM)
  add_custom_target(vorlane_page DEPENDS "${vorlane_page_dir}/index.html")
endif()

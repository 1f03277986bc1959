# The program's icons, drawn once in icons/vorlane.svg and rendered at build
# time (never committed) into <build>/icons/:
#   icon-<N>.png for N in 16 24 32 48 64 128 256, the application icon's images;
#   32x32.png, 128x128.png, 128x128@2x.png and icon.ico, the icon files of the
#   application context;
# and the library vorlane_icon_png with vorlane::icon_png_32() (shell/icon_png.h),
# the 32 x 32 RGBA PNG for the tray and the default window icon on every
# platform. On Windows, vorlane_windows_resources(<target>) gives an executable
# the icon group 32512, the version record and the manifest.
if(WIN32)
  enable_language(RC)
endif()
set(VORLANE_ICON_SOURCE "${PROJECT_SOURCE_DIR}/icons/vorlane.svg")
set(VORLANE_ICON_DIR "${PROJECT_BINARY_DIR}/icons")
set(VORLANE_ICON_SIZES 16 24 32 48 64 128 256)
find_program(VORLANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VORLANE_ICOTOOL icotool REQUIRED)

set(icon_pngs)
set(icon_commands)
foreach(size IN LISTS VORLANE_ICON_SIZES)
  list(APPEND icon_pngs "${VORLANE_ICON_DIR}/icon-${size}.png")
  list(APPEND icon_commands
    COMMAND "${VORLANE_RSVG_CONVERT}" --width ${size} --height ${size} --format png
            --output "${VORLANE_ICON_DIR}/icon-${size}.png" "${VORLANE_ICON_SOURCE}")
endforeach()
set(VORLANE_ICON_ICO "${VORLANE_ICON_DIR}/icon.ico")
set(VORLANE_ICON_PNG_32 "${VORLANE_ICON_DIR}/32x32.png")
list(REMOVE_ITEM icon_pngs "${VORLANE_ICON_DIR}/icon-256.png")
add_custom_command(
  OUTPUT ${icon_pngs} "${VORLANE_ICON_DIR}/icon-256.png" "${VORLANE_ICON_ICO}" "${VORLANE_ICON_PNG_32}"
         "${VORLANE_ICON_DIR}/128x128.png" "${VORLANE_ICON_DIR}/128x128@2x.png"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${VORLANE_ICON_DIR}"
  ${icon_commands}
  # Six 32-bit bitmaps and the 256 px image stored as PNG, as Windows expects.
  COMMAND "${VORLANE_ICOTOOL}" --create --output "${VORLANE_ICON_ICO}" ${icon_pngs}
          --raw "${VORLANE_ICON_DIR}/icon-256.png"
  COMMAND "${CMAKE_COMMAND}" -E copy "${VORLANE_ICON_DIR}/icon-32.png" "${VORLANE_ICON_PNG_32}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${VORLANE_ICON_DIR}/icon-128.png" "${VORLANE_ICON_DIR}/128x128.png"
  COMMAND "${CMAKE_COMMAND}" -E copy "${VORLANE_ICON_DIR}/icon-256.png" "${VORLANE_ICON_DIR}/128x128@2x.png"
  DEPENDS "${VORLANE_ICON_SOURCE}"
  COMMENT "Rendering the icons"
  VERBATIM)
add_custom_target(vorlane_icons ALL DEPENDS "${VORLANE_ICON_ICO}" "${VORLANE_ICON_PNG_32}")

set(icon_png_source "${PROJECT_BINARY_DIR}/generated/icon_png_32.cpp")
add_custom_command(
  OUTPUT "${icon_png_source}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${VORLANE_ICON_PNG_32} -DOUTPUT=${icon_png_source}
          -DFUNCTION=icon_png_32 -DHEADER=shell/icon_png.h -P "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
  DEPENDS "${VORLANE_ICON_PNG_32}" "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
  VERBATIM)
add_library(vorlane_icon_png STATIC "${icon_png_source}")
vorlane_headers(vorlane_icon_png shell ONLY icon_png.h)

function(vorlane_windows_resources target)
  set(manifest "${PROJECT_BINARY_DIR}/generated/vorlane.manifest")
  set(rc "${PROJECT_BINARY_DIR}/generated/vorlane.rc")
  set(VORLANE_MANIFEST "${manifest}")
  configure_file("${PROJECT_SOURCE_DIR}/src/shell/win32/resources/vorlane.manifest.in" "${manifest}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/src/shell/win32/resources/vorlane.rc.in" "${rc}" @ONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${VORLANE_ICON_ICO};${manifest}")
  target_sources(${target} PRIVATE "${rc}")
  add_dependencies(${target} vorlane_icons)
endfunction()

# One warning set for every target of ours; third-party code is built without it.
add_library(vorlane_warnings INTERFACE)
target_compile_options(vorlane_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wimplicit-fallthrough>
)

if(VORLANE_SANITIZE)
  # No vptr checks: WebKit's JavaScriptCore (built without RTTI) binds to the
  # executable's instances of libstdc++ templates, whose checks then see its
  # objects as having no type.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # Unicode Win32 API, lean windows.h, and a fully static executable so it runs
  # anywhere (and under wine) without the mingw runtime DLLs.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

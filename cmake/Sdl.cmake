# The desktop window's libraries, found through pkg-config: SDL2 with its image, font and mixer
# companions, gathered in one imported target.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf SDL2_mixer)
if(NOT TARGET qz_sdl)
  add_library(qz_sdl INTERFACE IMPORTED GLOBAL)
  target_link_libraries(qz_sdl INTERFACE PkgConfig::QZ_SDL2)
endif()

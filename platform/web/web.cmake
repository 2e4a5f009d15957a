# SPDX-License-Identifier: GPL-2.0-or-later
# The browser build (emcmake cmake ... -DPLOX_SDL12_SOURCE=... -DPLOX_WEB_DATA=...):
# classic SDL 1.2 compiled from its Debian source with the dummy video
# driver for the pictures and their blits, the game's own code unchanged,
# and platform/web/ for the page's clock, keys, canvas, storage and sound.
# Bulk memory turns memcpy and memset, which SDL's blits and fills mostly
# are, into single instructions; SIMD lets the compiler vectorise the rest.
add_compile_options(-mbulk-memory -msimd128)
add_link_options(-mbulk-memory -msimd128)
set(PLOX_SDL12_SOURCE "" CACHE PATH "Unpacked source of classic SDL 1.2")
set(PLOX_WEB_DATA "" CACHE PATH "The data/ tree the native asset tool wrote, with the music as Ogg")
if(NOT EXISTS ${PLOX_SDL12_SOURCE}/src/video/SDL_surface.c)
  message(FATAL_ERROR "PLOX_SDL12_SOURCE (${PLOX_SDL12_SOURCE}) holds no SDL 1.2 source")
endif()
if(NOT EXISTS ${PLOX_WEB_DATA}/images)
  message(FATAL_ERROR "PLOX_WEB_DATA (${PLOX_WEB_DATA}) holds no data tree")
endif()

# SDL's public headers with the browser's configuration in place of the
# source tree's generic one (which SDL's own headers would find first).
set(SDL12_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/sdl12/include)
file(GLOB SDL12_HEADERS ${PLOX_SDL12_SOURCE}/include/*.h)
file(COPY ${SDL12_HEADERS} DESTINATION ${SDL12_INCLUDE})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/web/SDL_config.h ${SDL12_INCLUDE}/SDL_config.h COPYONLY)

set(S ${PLOX_SDL12_SOURCE}/src)
file(GLOB SDL12_SOURCES
  ${S}/SDL.c ${S}/SDL_error.c ${S}/SDL_fatal.c ${S}/stdlib/*.c ${S}/cpuinfo/SDL_cpuinfo.c
  ${S}/events/*.c ${S}/file/SDL_rwops.c ${S}/timer/SDL_timer.c ${S}/timer/dummy/*.c
  ${S}/thread/SDL_thread.c ${S}/thread/generic/*.c ${S}/joystick/SDL_joystick.c ${S}/joystick/dummy/*.c
  ${S}/loadso/dummy/*.c ${S}/video/dummy/*.c ${S}/audio/SDL_audio.c ${S}/audio/SDL_audiocvt.c
  ${S}/audio/SDL_mixer.c ${S}/audio/SDL_wave.c ${S}/audio/dummy/*.c
  ${S}/video/SDL_blit*.c ${S}/video/SDL_bmp.c ${S}/video/SDL_cursor.c ${S}/video/SDL_gamma.c
  ${S}/video/SDL_pixels.c ${S}/video/SDL_RLEaccel.c ${S}/video/SDL_stretch.c ${S}/video/SDL_surface.c
  ${S}/video/SDL_video.c ${S}/video/SDL_yuv.c ${S}/video/SDL_yuv_sw.c)
add_library(sdl12 STATIC ${SDL12_SOURCES})
target_include_directories(sdl12 PUBLIC ${SDL12_INCLUDE} PRIVATE ${S} ${S}/events ${S}/video ${S}/joystick ${S}/thread ${S}/audio)
# Someone else's code: its warnings are not this project's to fix.
target_compile_options(sdl12 PRIVATE -w -O2)

file(GLOB PLOX_WEB_SOURCES CONFIGURE_DEPENDS
  app/*.cpp platform/web/*.cpp game/*.cpp world/*.cpp render/*.cpp screens/*.cpp)
list(REMOVE_ITEM PLOX_WEB_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
# The benchmark's web mode times frames with the native benchmark's code.
list(APPEND PLOX_WEB_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/replay_frames.cpp)
add_executable(ploxitaner ${PLOX_WEB_SOURCES})
target_include_directories(ploxitaner PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(ploxitaner PRIVATE PLOX_VERSION="${PROJECT_VERSION}")
target_compile_options(ploxitaner PRIVATE -O2)
target_link_libraries(ploxitaner PRIVATE sdl12)
set_target_properties(ploxitaner PROPERTIES SUFFIX ".js")
target_link_options(ploxitaner PRIVATE -O2
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=64MB
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']" -lidbfs.js
  "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/library_web.js"
  "SHELL:--preload-file ${PLOX_WEB_DATA}@/data" "SHELL:--exclude-file *.stamp"
  # The golden replays, for the page's ?verify=NAME.rep
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/tests/replays@/replays" "SHELL:--exclude-file *.cpp")
set_property(TARGET ploxitaner APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/library_web.js)
configure_file(platform/web/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)

# Every third-party library of the stack, found once and exposed as targets.
find_package(Qt6 REQUIRED COMPONENTS Core DBus Gui Widgets Network OpenGL OpenGLWidgets Svg Test)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(pugixml REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE  REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FFMPEG   REQUIRED libavformat libavcodec libavutil libswresample libswscale)
pkg_check_modules(SOXR     REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(OPUS     REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(VORBIS   REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(LIBZIP   REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB     REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(FFTW3    REQUIRED IMPORTED_TARGET fftw3)
pkg_check_modules(FFTW3F   REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
pkg_check_modules(RTAUDIO  REQUIRED IMPORTED_TARGET rtaudio)
pkg_check_modules(RTMIDI   REQUIRED IMPORTED_TARGET rtmidi)
pkg_check_modules(JACK     REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(EBUR128  REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(SPATIALAUDIO REQUIRED IMPORTED_TARGET spatialaudio)
pkg_check_modules(EXIV2    REQUIRED IMPORTED_TARGET exiv2)

# FFmpeg's headers only: the program opens its libraries when it first calls
# into them (src/platform/ffmpeg_on_demand.cpp), so they stay off every link line.
add_library(FFmpeg::Headers INTERFACE IMPORTED)
set_target_properties(FFmpeg::Headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${FFMPEG_INCLUDE_DIRS}"
                                                 INTERFACE_COMPILE_OPTIONS "${FFMPEG_CFLAGS_OTHER}")

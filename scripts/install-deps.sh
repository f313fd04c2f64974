#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks use.
# Idempotent: when everything is present it only checks and exits quickly;
# apt-get update runs only when something is missing.
set -euo pipefail

# libjack-jackd2-dev must come with (or before) librtaudio-dev, otherwise apt
# resolves JACK 1 and removes jackd2.
packages=(
  # toolchain
  build-essential cmake ninja-build ccache mold pkg-config git procps
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-svg-dev
  # image formats beyond PNG and JPEG (WebP covers)
  qt6-image-formats-plugins
  # formats
  nlohmann-json3-dev libpugixml-dev libzip-dev zlib1g-dev libexiv2-dev
  # audio
  libsndfile1-dev libsoxr-dev libopus-dev libvorbis-dev libogg-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libfftw3-dev librubberband-dev
  libjack-jackd2-dev jackd2 librtaudio-dev librtmidi-dev libasound2-dev
  libebur128-dev
  # command-line judges used by tests
  sox libsox-fmt-all ffmpeg sndfile-programs unzip zip jq libxml2-utils imagemagick pngcheck file
  vorbis-tools opus-tools libarchive-tools libimage-exiftool-perl xxd mediainfo units flac
  python3-numpy python3-scipy
  # PDF logs: their font, and the judges of their pages and structure
  fonts-dejavu-core poppler-utils qpdf
  # first-order Ambisonics encoder: judges the direction convention of the array positions
  libspatialaudio-dev
  # a local HTTPS feed for the update check's tests (certificates, server, raw responder)
  openssl socat
  # the desktop Trash's listing, read from the trash folder itself (gio needs a
  # running gvfs for it), judging what the studio moved to the Trash
  trash-cli
  # byte-identical copies, whose groups the duplicate finder's must contain
  jdupes
  # 3D views: a private X server with Mesa's software OpenGL for their tests,
  # benchmarks and screens; glm judges the 3D maths
  xvfb xauth libgl1-mesa-dri libglm-dev
  # the studio on a real X server in its tests (window manager, window queries),
  # and the desktop file and MIME types it installs for the user
  openbox xdotool x11-utils wmctrl desktop-file-utils shared-mime-info xdg-utils
  libfile-mimeinfo-perl
  # a private message bus for the file manager's reveal in the studio's tests
  dbus-daemon
  # a comma-decimal locale the tests also run under
  locales
  # fonts for every language the settings offer (Chinese, Japanese and Korean,
  # Devanagari) and for colour emoji, so that no name shows as boxes
  fonts-noto-cjk fonts-lohit-deva fonts-noto-color-emoji
  # peer renderer the mixer benchmark measures against
  soundscaperenderer-nox
  # direct-I/O disk reads the system check's benchmark measures against
  fio
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
have_locale() { locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; }
[[ ${#missing[@]} -eq 0 ]] && have_locale && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages (${missing[*]}) or the de_DE.UTF-8 locale, and sudo is not installed to add them; as root run: bash $(realpath "$0")" >&2
    exit 1
  fi
  sudo="sudo"
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  # sudo clears the environment, so the quiet front end is passed through env.
  apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get)
  # jackd2 asks whether to enable real-time scheduling; answer once, quietly.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! have_locale; then
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

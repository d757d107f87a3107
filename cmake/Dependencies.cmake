# Every library of the compositor comes from pkg-config as an imported target
# named dep::<short name>.
find_package(PkgConfig REQUIRED)

set(_brivel_modules
  wlroots   "wlroots-0.20"
  wayland   "wayland-server"
  wlclient  "wayland-client"
  xkb       "xkbcommon"
  pixman    "pixman-1"
  egl       "egl"
  gles      "glesv2"
  gbm       "gbm"
  drm       "libdrm"
  lcms      "lcms2"
  displayinfo "libdisplay-info"
  input     "libinput"
  udev      "libudev"
  systemd   "libsystemd"
  eis       "libeis-1.0"
  xcb       "xcb xcb-icccm xcb-shape xcb-randr"
  pango     "pangocairo pango cairo"
  glib      "glib-2.0 gobject-2.0"
  jemalloc  "jemalloc"
  toml      "tomlplusplus"
  pcre2     "libpcre2-8"
)
list(LENGTH _brivel_modules _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _brivel_modules ${_i} _name)
  list(GET _brivel_modules ${_j} _mods)
  string(REPLACE ";" " " _mods_text "${_mods}")
  separate_arguments(_mods_list UNIX_COMMAND "${_mods_text}")
  pkg_check_modules(BRIVEL_${_name} REQUIRED IMPORTED_TARGET ${_mods_list})
  add_library(dep::${_name} ALIAS PkgConfig::BRIVEL_${_name})
endforeach()

find_package(nlohmann_json 3.11 REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

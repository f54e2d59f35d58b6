# Build-time settings: the addresses and keys the program is built with.
set(TARNVIK_APP_ID "io.tarnvik.Tarnvik" CACHE STRING "Reverse-domain application identifier")
set(TARNVIK_AUTHOR "The Tarnvik developers" CACHE STRING "Author credited on the version screen")
set(TARNVIK_RELEASE_HOST "https://releases.tarnvik.io" CACHE STRING "Release host base address (scheme and host)")
set(TARNVIK_UPDATE_PUBLIC_KEY "${CMAKE_CURRENT_SOURCE_DIR}/cmake/release-signing-key.pub.pem" CACHE FILEPATH
    "PEM file of the Ed25519 public key that signs release archives")
set(TARNVIK_UPDATE_EXTRA_CA "" CACHE FILEPATH "Test builds only: an extra CA file the updater trusts")
set(TARNVIK_REPO_BASE "https://github.com/hyprwm" CACHE STRING "Base address of the upstream git repositories")
set(TARNVIK_THEME_SERVER "https://themes.tarnvik.io/api" CACHE STRING "Theme server base address, no trailing slash")
set(TARNVIK_GUIDE_HOST "https://wiki.hypr.land" CACHE STRING "Host of the Hyprland installation guide")
# The release signing key is built in, never read at run time; editing the
# key file reconfigures.
file(READ "${TARNVIK_UPDATE_PUBLIC_KEY}" TARNVIK_UPDATE_PUBLIC_KEY_PEM)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TARNVIK_UPDATE_PUBLIC_KEY}")

# The theme-server token in the desktop's secret store: plain C++ over
# libsecret, no GTK or WebKit, so its test needs only a session bus.
add_library(tarnvik_secret_store STATIC ${CMAKE_CURRENT_LIST_DIR}/secret_store.cpp)
target_link_libraries(tarnvik_secret_store PUBLIC tarnvik_core PkgConfig::LIBSECRET)

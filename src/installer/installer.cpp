/*
 * Each install command here fails at once with the same error, starting no child program and
 * emitting no event.
 */
#include "installer.hpp"

namespace tarnvik {
namespace {
Error not_yet() { return make_error("installation is not available in this build yet"); }
}  // namespace

Result<void> install_hyprland_package(const AppHandlePtr&, const std::string&) { return not_yet(); }
Result<void> install_hyprland_deps(const AppHandlePtr&) { return not_yet(); }
Result<void> build_hyprland_from_source(const AppHandlePtr&) { return not_yet(); }

}  // namespace tarnvik

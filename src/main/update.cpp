/*
 * Answers every update request with the same error, which main prints in red.
 */
#include "update.hpp"

namespace tarnvik {

Result<void> do_update() { return make_error("Self-update is not available in this build yet"); }

}  // namespace tarnvik

#pragma once
#include "result.hpp"

namespace tarnvik {

// Downloads, verifies and installs the release archive in place of the
// running executable. The error is the one message main prints.
Result<void> do_update();

}  // namespace tarnvik

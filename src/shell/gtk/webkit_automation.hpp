#pragma once
// Test builds only: lets WebDriver drive the window "main".
#include <webkit2/webkit2.h>

namespace tarnvik::shell {

// WebDriver starts the program with the address of its inspector server in
// the environment; only then is the view made for automation.
bool launched_for_automation();

// Allows automation on the context; a session's request for a browsing
// context is answered (once) with the view the caller puts in the returned slot.
WebKitWebView** allow_automation(WebKitWebContext* context);

}  // namespace tarnvik::shell

#pragma once

// Lets a WebDriver session drive the application.

namespace wexo::shell {

class Application;

// Lets WebKitWebDriver drive the application: the first browsing context it asks for is the
// first start-up window, later ones are new blank windows.
void allow_automation(Application& app);

}  // namespace wexo::shell

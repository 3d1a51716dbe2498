// The application's navigation stack: on loading it sets the bar look that
// holds for every navigation bar and bar button of the application (bar
// image, white 18-point titles, bar-button backgrounds, light status bar).
// Main thread only.
#pragma once

#include "platform/ui/NavigationController.h"

class SANavigationController : public platform::NavigationController {
public:
    using platform::NavigationController::NavigationController;
    void viewDidLoad() override;
};

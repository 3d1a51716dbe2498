// The application's route table: every screen that one feature opens in
// another, under its destination (common/Destinations.h), and the openers
// the features ask the chat kit for (the Home tab's private chat). Start-up
// fills Router::shared() with it before the first screen shows. Main thread
// only.
#pragma once

class Router;

void addRoutes(Router& router);

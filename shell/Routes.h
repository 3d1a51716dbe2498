// The application's route table: every screen that one feature opens in
// another, under its class name. Start-up fills Router::shared() with it
// before the first screen shows. Main thread only.
#pragma once

class Router;

void addRoutes(Router& router);

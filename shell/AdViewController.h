// The banner and ad page: a linked page ("L", "K") or rich text ("R").
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include <string>

#include "shell/RootViewController.h"

class AdViewController : public RootViewController {
public:
    std::string urlStr;
    std::string htmlStr;
    std::string type;
};

// The Message tab's stand-in for systems that cannot run the chat (below
// 7.0): a title and a notice. On the supported systems nothing opens it.
#pragma once

#include "platform/ui/ViewController.h"

class ViewController : public platform::ViewController {
public:
    void viewDidLoad() override;
};

// The questionnaire list of the current child (read from the signed-in state).
// Created with its default constructor; the opener sets the members below
// and pushes it. Main thread only.
#pragma once

#include "shell/RootViewController.h"

class QuestionnaireViewController : public RootViewController {
public:
};

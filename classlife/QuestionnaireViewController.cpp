#include "classlife/QuestionnaireViewController.h"

std::shared_ptr<QuestionnaireViewController> QuestionnaireViewController::withRoute(const RouteContext&) {
    auto screen = std::make_shared<QuestionnaireViewController>();

    return screen;
}

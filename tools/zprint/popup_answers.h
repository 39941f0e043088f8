// The answers zprint gives the popups a job opens (the login, the user settings, the document name,
// the form file): zui's steps, from --step, --steps and --answer (see popup_answers.cpp).
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "steps.h"

namespace zprint {

// Takes argv[i] when it is a popup option (with its value, advancing i): the steps, and apart from
// them the --answer answers. 1 taken, 0 not one of them, 2 bad usage (told on standard error).
int TakePopupOption(int argc, char** argv, int& i, std::vector<zui::Step>& steps, std::vector<zui::Step>& answers);
void PopupUsage(std::ostream& out);
// Why a job the driver discarded was not printed, when a popup of it was cancelled or answered so
// that the driver gave the job up; "" when no popup opened.
std::string CancelledPopupReason(const zui::Runner& runner);

}  // namespace zprint

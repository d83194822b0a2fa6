// The uninstaller's questions and answers as message boxes, for a user who
// starts it from the desktop.
#pragma once

#include <string>

#include "lang/strings.h"

namespace t5::setup {

// Asks whether to remove the installation in folder (Yes/No, through the
// dialog service), removes it on Yes and says how it went: removed, where
// the archives stay, or what could not be removed. Returns the exit status:
// 0 removed, 1 declined or something left behind.
int uninstall_with_dialogs(const std::string &folder, const t5::lang::localization &loc);

}  // namespace t5::setup

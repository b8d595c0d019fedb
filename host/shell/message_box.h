// Modal message dialogs of the shell as QMessageBox.
#pragma once

#include <memory>

#include <QMessageBox>

#include "host/shell/shell.h"

namespace host {

// The dialog built from `dialog`: icon by type, title, message, detail as informative text,
// buttons in the given order, default and escape buttons by index.
std::unique_ptr<QMessageBox> buildMessageBox(const MessageDialog& dialog);
// Runs the dialog modally: the chosen button's index; closing it counts as the cancel button.
int runMessageBox(QMessageBox& box, const MessageDialog& dialog);

} // namespace host

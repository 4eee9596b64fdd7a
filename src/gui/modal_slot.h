#pragma once
// A dialog of the window run modally in the window's modal slot `capture`, which tells the hotkey
// listener and the other dialogs that a modal run is on.
class QDialog;

namespace gui {

class OrlimWindow;

// Puts `dialog` into the slot and runs it. However the run ends, also by an exception, the slot is
// emptied and the dialog is scheduled for deletion; its fields stay readable until control returns
// to the event loop.
void run_in_modal_slot(OrlimWindow& window, QDialog& dialog);

}  // namespace gui

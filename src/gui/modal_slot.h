#pragma once
// A dialog of the window run modally in the window's modal slot `capture`, which tells the hotkey
// listener and the other dialogs that a modal run is on.
class QDialog;

namespace gui {

class OrlimWindow;

// Runs `dialog` modally to its parent window and returns once it has closed. The window is the
// program's only other top-level, so this blocks exactly what an application-modal run would; but
// for an application-modal dialog Qt answers every focus change of the blocked window by asking the
// window manager to activate the dialog again, and a manager that activates a transient by way of
// its parent (matchbox with the frameless window) answers with a focus change of its own: the two
// then hand the focus back and forth for ever and the dialog never sees its input. A window-modal
// run leaves the focus to the manager.
void run_modal(QDialog& dialog);

// Puts `dialog` into the slot and runs it (run_modal). However the run ends, also by an exception, the slot is
// emptied and the dialog is scheduled for deletion; its fields stay readable until control returns
// to the event loop.
void run_in_modal_slot(OrlimWindow& window, QDialog& dialog);

}  // namespace gui

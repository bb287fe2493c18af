/*
 * Forwards a fixed caption, style and window name to wxDialog.
 */
#include "framework/AboutDialog.h"

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About...", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialogBox") {}

#pragma once
// AboutKestrix: the GUI's About box: the program's icon and name with its version, the build
// line and the credits, and an OK button (5100, the default button).
#include "framework/AboutDialog.h"

class wxButton;

class AboutKestrix : public AboutDialog {
 public:
  // With buildDetails, the box also shows the build line and the credits.
  AboutKestrix(wxWindow* parent, bool buildDetails);

  // "Brelvox Kestrix, Version 1.7.2", then with build details "Build " + the build date +
  // " (" + the short commit id + ")".
  static wxString aboutText(bool buildDetails);
  static wxString creditsText();

  wxButton* okButton = nullptr;
};

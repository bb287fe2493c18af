/*
 * Builds the About box from nested sizers and composes its texts. One flag, buildDetails, decides
 * both whether the version text gets its build line and whether the credits row exists, so the
 * short and the long box share one layout path.
 */
#include "app/AboutKestrix.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "framework/BuildInfo.h"
#include "framework/GuiHelpers.h"
#include "resources/Art.h"

wxString AboutKestrix::aboutText(bool buildDetails) {
  wxString text = "Brelvox Kestrix, Version 1.7.2";
  if (!buildDetails) return text;
  const std::array<std::string, 3>& info = buildInfo();
  // Keeps what stands before the first space, so "day time" gives "day". Without a space find()
  // returns npos and substr() keeps the whole string.
  const std::string date = info[2].substr(0, info[2].find(' '));
  return text + "\nBuild " + wxString::FromUTF8(date) + " (" + wxString::FromUTF8(info[0]) + ")";
}

wxString AboutKestrix::creditsText() {
  return "Credits: \nThe user interface is built with wxWidgets.\nThe icons were drawn for this program.";
}

AboutKestrix::AboutKestrix(wxWindow* parent, bool buildDetails) : AboutDialog(parent) {
  // Seven rows in one column leave room: the long box adds five items, the short one four.
  auto* main = new wxFlexGridSizer(7, 1, 10, 20);
  main->SetMinSize(300, 125);
  main->AddSpacer(10);
  auto* upper = new wxFlexGridSizer(1, 4, 5, 15);
  upper->AddSpacer(10);
  upper->Add(new wxStaticBitmap(this, wxID_ANY, artBundle("AppIcon", wxSize(96, 96)), wxDefaultPosition,
                                wxSize(96, 96), 0, "staticBitmap"));
  upper->Add(new wxStaticText(this, wxID_ANY, aboutText(buildDetails), wxDefaultPosition, wxDefaultSize, 0,
                              "staticText"));
  upper->AddSpacer(10);
  main->Add(upper);
  if (buildDetails) {
    auto* credits = new wxFlexGridSizer(1, 3, 0, 20);
    credits->AddSpacer(25);
    auto* text = new wxStaticText(this, wxID_ANY, creditsText(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    text->SetForegroundColour(wxColour(80, 80, 80));
    credits->Add(text);
    credits->AddSpacer(10);
    main->Add(credits);
  }
  std::vector<wxButton*> buttons;
  main->Add(createButtonRow(this, {5100}, {"OK"}, buttons), 0, wxALIGN_RIGHT);
  main->AddSpacer(1);
  // createButtonRow fills the vector; at() throws if it stayed empty, so okButton is set before
  // the focus calls use it.
  okButton = buttons.at(0);
  SetSizer(main);
  main->SetSizeHints(this);
  main->Fit(this);
  okButton->SetFocus();
  okButton->SetDefault();
}

#pragma once
// The tool bar above both kinds of result tab: the "Save results" tool (7073) and, behind a
// separator, the static text that shows the search's description.
class wxStaticText;
class wxToolBar;
class wxWindow;

// The command of the "Save results" tool.
constexpr int saveResultsId = 7073;

// Creates the panel's flat tool bar (window name "toolbar") with its tools, realised; the
// description text (window name "staticText", empty) is returned through `description`. The
// caller lays the tool bar out above its list.
wxToolBar* createResultsToolBar(wxWindow* panel, wxStaticText*& description);

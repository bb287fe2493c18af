#pragma once
// The reusable base of the GUI program's main window: a frame whose panes the docking manager
// arranges, with the dock art, a status bar, the log pane, a reserve menu bar, the builders of
// the base's menus and tool bars, and the saving of its geometry and layout into the
// application object when it is destroyed.
#include <vector>

#include <wx/aui/aui.h>
#include <wx/frame.h>

class OutputWindow;

class MainFrame : public wxFrame {
 public:
  MainFrame(const wxString& title, const wxPoint& position, const wxSize& size);
  // Clears the application's pointer to this frame first (under the log-target lock), then
  // stores the geometry, the menu state and the layout in the application object.
  ~MainFrame() override;

  // Shows the frame; full screen wins over maximized; then loads the perspective (a string the
  // docking manager cannot load, such as "", leaves the layout). The result of showing.
  virtual bool showWithLayout(bool maximized, bool fullScreen, const wxString& perspective);
  virtual void createHomeMenu() {}
  virtual void createEditMenu();
  virtual void createViewMenu();
  virtual void createDiagramMenu() {}
  virtual void createHelpMenu();
  virtual void createPerspectives() {}
  virtual void createViewToolBar() {}
  virtual void createPrintToolBar();
  virtual void createSettingsToolBar();
  virtual void createHelpToolBar();
  virtual void onEraseBackground(wxEraseEvent& event);
  virtual void onSize(wxSizeEvent& event);
  // Forgets the output window (later lines are dropped), then closes the frame by force.
  virtual void onExit(wxCommandEvent& event);
  // Loads perspective (id - 7035); an id beyond the list is ignored.
  virtual void onPerspective(wxCommandEvent& event);

  // Loads a perspective; the panes it does not name (a layout stored before they existed)
  // keep their state. False, with nothing changed, when the docking manager cannot load it.
  // The caller updates the docking manager.
  bool loadPerspective(const wxString& perspective);

  // Queues a gray line when verbose is set and the output window exists and is not closing.
  void logVerbose(const wxString& text);

  wxAuiManager auiManager;
  std::vector<wxString> perspectives;
  wxAuiToolBar* viewToolBar = nullptr;
  wxAuiToolBar* printToolBar = nullptr;
  wxAuiToolBar* settingsToolBar = nullptr;
  wxAuiToolBar* helpToolBar = nullptr;
  wxMenuBar* menuBar = nullptr;  // the reserve menu bar, created detached
  wxMenu* homeMenu = nullptr;
  wxMenu* editMenu = nullptr;
  wxMenu* viewMenu = nullptr;
  wxMenu* helpMenu = nullptr;
  bool verbose = false;
  OutputWindow* outputWindow = nullptr;  // null once the exit command ran

 protected:
  // A tool bar of the frame with 16 x 16 icons, the texts right of them when withTexts is set.
  wxAuiToolBar* newToolBar(bool withTexts);

 private:
  void initFrame();
  void storeWindowValues();
};

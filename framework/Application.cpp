/*
 * Carries the program's state from start to exit. The constructor copies the environment into
 * fields; OnInit then fills the other fields from the registry and builds the thread pool and
 * print objects from them, so both steps must come first. OnExit stops the pool, writes the fields
 * back while the page-setup data still exists, and only then frees the objects. The main frame
 * pointer is shared with other threads and is cleared under the log-target lock.
 */
#include "framework/Application.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <wx/image.h>

#include "framework/LogPosting.h"
#include "framework/MessageBox.h"
#include "framework/MainFrame.h"
#include "framework/ThreadPool.h"
#include "platform/base/LastError.h"
#include "platform/drives/Environment.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ShellFileOperations.h"

namespace {

// The variable's value, with the per-user defaults of the platform layer; empty when unset.
wxString getEnv(const char* name) {
  std::wstring value;
  return environmentVariable(wxString(name).ToStdWstring(), value) ? wxString(value) : wxString();
}

// The C library's reading of a decimal number (leading blanks, stops at the first
// non-digit, 0 when there is none), kept within Windows' 32-bit int.
int decimalNumber(const wxString& text) {
  // Out-of-range input saturates in strtoll and is then clamped: "99999999999" gives 2147483647,
  // while "8 cores" gives 8.
  long long value = std::strtoll(text.utf8_str().data(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Writes the field only when the value exists and the query succeeds, so the initializers in the
// class serve as the defaults.
void readNumber(RegKey& key, const char* name, int& field) {
  long value = 0;
  if (key.HasValue(name) && key.QueryValue(name, &value)) field = static_cast<int>(value);
}

}  // namespace

Application::Application() {
  takeEnvironmentSnapshot();
}

Application::~Application() {
  // After a normal OnExit the pointer is already null and this changes nothing; it matters when
  // OnExit did not run.
  forgetMainFrame(mainFrame.load());
}

Application* Application::get() {
  return dynamic_cast<Application*>(wxApp::GetInstance());
}

int Application::FilterEvent(wxEvent&) {
  return -1;
}

void Application::takeEnvironmentSnapshot() {
  try {
    // Paired with names by position: a new variable needs an entry at the same index in both
    // arrays, because the loop takes its count from names alone.
    wxString* const fields[] = {&systemDrive, &systemRoot, &programData, &programFiles, &programFilesX86,
                                &userName, &userProfile, &allUsersProfile, &temp, &tmp, &appData,
                                &localAppData, &processorArchitecture};
    const char* const names[] = {"SystemDrive", "SystemRoot", "ProgramData", "ProgramFiles",
                                 "ProgramFiles(x86)", "USERNAME", "USERPROFILE", "ALLUSERSPROFILE",
                                 "TEMP", "TMP", "APPDATA", "LOCALAPPDATA", "PROCESSOR_ARCHITECTURE"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) *fields[i] = getEnv(names[i]);
    numberOfProcessors = decimalNumber(getEnv("NUMBER_OF_PROCESSORS"));
  } catch (...) {
    // The fields not yet filled keep their initial values.
  }
}

wxString Application::takeSettingsNotice() {
  const std::string notice = takeUserHiveDamageNotice();
  if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
  return wxString::FromUTF8(notice);
}

bool Application::storeSettings() {
  std::unique_ptr<RegKey> key = openSettingsKey();
  if (!key) {
    reportSettingsNotSaved(GetLastError());
    return false;
  }
  // Virtual call, so a subclass's own values are saved through the same open key.
  saveSettings(*key);
  return true;
}

void Application::reportSettingsNotSaved(DWORD error) {
  const std::string text = userHiveNotSavedText(error);
  std::fprintf(stderr, "%s\n", text.c_str());
  logBrownLine(htmlEscape(wxString::FromUTF8(text)));
}

std::unique_ptr<RegKey> Application::openSettingsKey() {
  // This level is only tested, while the three below it are created on demand.
  RegKey software(RegKey::HKCU, "Software");
  if (!software.Exists()) return nullptr;
  RegKey maker(software, "Brelvox");
  RegKey app(maker, getAppName());
  auto settings = std::make_unique<RegKey>(app, "Settings");
  // Outermost first, since each key is built on the one before it. On a first run all three are
  // created in turn; one failure ends the walk and leaves the levels already made.
  for (RegKey* level : {&maker, &app, settings.get()}) {
    if (!level->Exists() && !level->Create()) return nullptr;
  }
  settings->Open();
  return settings;
}

void Application::loadSettings(RegKey& key) {
  readNumber(key, "X", x);
  readNumber(key, "Y", y);
  readNumber(key, "W", w);
  readNumber(key, "H", h);
  readNumber(key, "Maximized", maximized);
  readNumber(key, "HasMenu", hasMenu);
  if (key.HasValue("Perspective")) key.QueryValue("Perspective", perspective);
  readNumber(key, "ShowStartPage", showStartPage);
  readNumber(key, "PageMarginTop", pageMarginTop);
  readNumber(key, "PageMarginBottom", pageMarginBottom);
  readNumber(key, "PageMarginLeft", pageMarginLeft);
  readNumber(key, "PageMarginRight", pageMarginRight);
  readNumber(key, "PrintPreviewW", printPreviewW);
  readNumber(key, "PrintPreviewH", printPreviewH);
  readNumber(key, "PrintPreviewMaximized", printPreviewMaximized);
}

void Application::saveSettings(RegKey& key) {
  key.SetValue("X", x);
  key.SetValue("Y", y);
  key.SetValue("W", w);
  key.SetValue("H", h);
  key.SetValue("Maximized", maximized);
  key.SetValue("HasMenu", hasMenu);
  key.SetValue("Perspective", perspective);
  key.SetValue("ShowStartPage", showStartPage);
  // The dialog data holds the current margins while it exists. Before OnInit creates it and after
  // OnExit frees it, the fields are written as they stand.
  if (pageSetupData != nullptr) {
    pageMarginLeft = pageSetupData->GetMarginTopLeft().x;
    pageMarginTop = pageSetupData->GetMarginTopLeft().y;
    pageMarginRight = pageSetupData->GetMarginBottomRight().x;
    pageMarginBottom = pageSetupData->GetMarginBottomRight().y;
  }
  key.SetValue("PageMarginTop", pageMarginTop);
  key.SetValue("PageMarginBottom", pageMarginBottom);
  key.SetValue("PageMarginLeft", pageMarginLeft);
  key.SetValue("PageMarginRight", pageMarginRight);
  key.SetValue("PrintPreviewW", printPreviewW);
  key.SetValue("PrintPreviewH", printPreviewH);
  key.SetValue("PrintPreviewMaximized", printPreviewMaximized);
}

bool Application::OnInit() {
  std::unique_ptr<RegKey> key = openSettingsKey();
  // Without a key the defaults stay, such as margins of 15, and startup goes on.
  if (key) loadSettings(*key);
  settingsNotice = takeSettingsNotice();
  threadPool = new ThreadPool(numberOfProcessors);
  printData = new wxPrintData;
  pageSetupData = new wxPageSetupDialogData(*printData);
  // Needs the loaded margins, so it follows loadSettings; x carries left or right, y carries top
  // or bottom, as saveSettings reads them back.
  pageSetupData->SetMarginTopLeft(wxPoint(pageMarginLeft, pageMarginTop));
  pageSetupData->SetMarginBottomRight(wxPoint(pageMarginRight, pageMarginBottom));
  wxInitAllImageHandlers();
  // The shell's own questions (delete, recycle, empty the trash) are asked as message boxes;
  // Enter never deletes for good: No is the default before a permanent delete.
  setShellConfirmHook([](const std::wstring& text, const std::wstring& caption, bool permanentDelete) {
    const long style = wxYES_NO | wxICON_QUESTION | (permanentDelete ? wxNO_DEFAULT : 0);
    // Any answer other than Yes, including a dismissed box, counts as a refusal.
    return showMessageBox(text, caption, style, nullptr) == wxYES;
  });
  return true;
}

int Application::OnExit() {
  // Goes first so that no worker is still running while the settings are saved and the objects
  // below are freed.
  delete threadPool;
  threadPool = nullptr;
  storeSettings();
  // Called for its standard error output; the returned text is dropped.
  takeSettingsNotice();
  ownedObject.reset();
  delete printData;
  printData = nullptr;
  delete pageSetupData;
  pageSetupData = nullptr;
  forgetMainFrame(mainFrame.load());
  return 0;
}

void Application::forgetMainFrame(MainFrame* frame) {
  std::lock_guard<std::mutex> lock(logTargetMutex());
  // Compared under the lock, so a late call for an old frame cannot clear a newer one.
  if (mainFrame.load() != frame) return;
  // Set before the pointer is cleared: a thread that sees the null left here also sees the flag. A
  // null argument leaves the flag alone, as no frame was lost.
  if (frame != nullptr) mainFrameGone = true;
  mainFrame = nullptr;
}

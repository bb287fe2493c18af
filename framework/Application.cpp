#include "framework/Application.h"

#include <climits>
#include <cstdlib>

#include <wx/image.h>

#include "framework/LogPosting.h"
#include "framework/MainFrame.h"
#include "framework/ThreadPool.h"
#include "platform/Environment.h"

namespace {

// The variable's value, with the per-user defaults of the platform layer; empty when unset.
wxString getEnv(const char* name) {
  std::wstring value;
  return environmentVariable(wxString(name).ToStdWstring(), value) ? wxString(value) : wxString();
}

// The C library's reading of a decimal number (leading blanks, stops at the first
// non-digit, 0 when there is none), kept within Windows' 32-bit int.
int decimalNumber(const wxString& text) {
  long long value = std::strtoll(text.utf8_str().data(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void readNumber(RegKey& key, const char* name, int& field) {
  long value = 0;
  if (key.HasValue(name) && key.QueryValue(name, &value)) field = static_cast<int>(value);
}

// The framework's registry numbers, in the order they are read and written; the string
// "Perspective" comes between the two lists.
struct NumberValue {
  const char* name;
  int Application::*field;
};

const NumberValue kWindowValues[] = {
    {"X", &Application::x}, {"Y", &Application::y}, {"W", &Application::w}, {"H", &Application::h},
    {"Maximized", &Application::maximized}, {"HasMenu", &Application::hasMenu}};

const NumberValue kPageValues[] = {{"ShowStartPage", &Application::showStartPage},
                                   {"PageMarginTop", &Application::pageMarginTop},
                                   {"PageMarginBottom", &Application::pageMarginBottom},
                                   {"PageMarginLeft", &Application::pageMarginLeft},
                                   {"PageMarginRight", &Application::pageMarginRight},
                                   {"PrintPreviewW", &Application::printPreviewW},
                                   {"PrintPreviewH", &Application::printPreviewH},
                                   {"PrintPreviewMaximized", &Application::printPreviewMaximized}};

}  // namespace

Application::Application() {
  takeEnvironmentSnapshot();
}

Application::~Application() {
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

std::unique_ptr<RegKey> Application::openSettingsKey() {
  RegKey software(RegKey::HKCU, "Software");
  if (!software.Exists()) return nullptr;
  RegKey maker(software, "Brelvox");
  RegKey app(maker, getAppName());
  auto settings = std::make_unique<RegKey>(app, "Settings");
  for (RegKey* level : {&maker, &app, settings.get()}) {
    if (!level->Exists() && !level->Create()) return nullptr;
  }
  settings->Open();
  return settings;
}

void Application::loadSettings(RegKey& key) {
  for (const NumberValue& value : kWindowValues) readNumber(key, value.name, this->*value.field);
  if (key.HasValue("Perspective")) key.QueryValue("Perspective", perspective);
  for (const NumberValue& value : kPageValues) readNumber(key, value.name, this->*value.field);
}

void Application::saveSettings(RegKey& key) {
  for (const NumberValue& value : kWindowValues) key.SetValue(value.name, this->*value.field);
  key.SetValue("Perspective", perspective);
  if (pageSetupData != nullptr) {
    pageMarginLeft = pageSetupData->GetMarginTopLeft().x;
    pageMarginTop = pageSetupData->GetMarginTopLeft().y;
    pageMarginRight = pageSetupData->GetMarginBottomRight().x;
    pageMarginBottom = pageSetupData->GetMarginBottomRight().y;
  }
  for (const NumberValue& value : kPageValues) key.SetValue(value.name, this->*value.field);
}

bool Application::OnInit() {
  std::unique_ptr<RegKey> key = openSettingsKey();
  if (key) loadSettings(*key);
  threadPool = new ThreadPool(numberOfProcessors);
  printData = new wxPrintData;
  pageSetupData = new wxPageSetupDialogData(*printData);
  pageSetupData->SetMarginTopLeft(wxPoint(pageMarginLeft, pageMarginTop));
  pageSetupData->SetMarginBottomRight(wxPoint(pageMarginRight, pageMarginBottom));
  wxInitAllImageHandlers();
  return true;
}

int Application::OnExit() {
  delete threadPool;
  threadPool = nullptr;
  std::unique_ptr<RegKey> key = openSettingsKey();
  if (key) saveSettings(*key);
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
  if (mainFrame.load() == frame) mainFrame = nullptr;
}

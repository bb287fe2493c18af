#pragma once
// Settings: the GUI program's record of user settings, one part per group, built with all
// defaults as a member of the application object. Each field is named after its registry
// value (under HKEY_CURRENT_USER\Software\Brelvox\Kestrix\Settings); the fields without a
// value are ignoreListChanged, the find histories' entries and the appearance part. The
// application loads and saves the fields one by one; the record has no operations.
//
// Written only on the main thread; scan threads read the scan part without a lock.
#include <string>
#include <vector>

#include <wx/datetime.h>

class Settings {
 public:
  // The default scan ignore list: one wildcard pattern per line, each ended by a line feed.
  static const wchar_t* const defaultIgnoreList;

  struct FadingSettings {
    virtual ~FadingSettings() = default;
    bool AutoFadingEnabled = true;
    int AutoFading_DOF = 8;
    int AutoFading_Max = 80;
    bool AutoFading_ShowPath = true;
    bool AutoFading_ShowSubtree = true;
  };

  // Has no values of its own yet; kept so the record has one part per settings group.
  struct AppearanceSettings {
    virtual ~AppearanceSettings() = default;
  };

  struct LayoutSettings {
    virtual ~LayoutSettings() = default;
    int HierarchicalLayout_LayerSeparation = 90;
    int HierarchicalLayout_SiblingSeparation = 90;
    int HierarchicalLayout_SubTreeSeparation = 90;
    int RadialLayout_Separation = 110;
    float RadialLayout_Damping = 0.85f;
    int ForceDirectedLayout_Separation = 80;
    int ForceDirectedLayout_MaxIterations = 500;
  };

  struct DiskPaneSettings {
    virtual ~DiskPaneSettings() = default;
    int DefaultDepth = 2;
    int MaxDepth = 20;
    int DefaultNumberOfSiblings = 5;
    int MaxNumberOfSiblings = 20;
    int DefaultSizeThresholdMB = 100;
    int MaxSizeThresholdMB = 10000;
    int TruncateLongNames = 32;  // name length limit
    bool ShowTotalSize = true;
    bool ShowFilesSize = false;
    bool ShowSubfoldersSize = false;
    bool HighlightModified = false;
    bool HighlightIncreased = false;
    int RecentPeriodInDays = 30;
    int SizeIncreaseThresholdMB = 100;
  };

  struct RotationSettings {
    virtual ~RotationSettings() = default;
    int AngleIndex = 2;  // rotation step: 0 = 90, 1 = 45, 2 = 15 degrees
  };

  struct FindSettings {
    virtual ~FindSettings() = default;
    int LookIn = 1;
    int LookAt = 0;
    bool MatchWholeName = true;
    bool ListInOutputWindow = true;
    bool AddToDiagram = false;
    bool HideNonMatching = false;
    bool ShowMoreDetails = true;
    bool UseRegEx = false;
    std::vector<std::wstring> FindHistory;  // newest first
    wxDateTime DateFrom;                    // invalid: no date
    wxDateTime DateTo;
    int SizeMin = -1;  // -1: no limit
    int SizeMax = -1;
  };

  struct FindDupSettings {
    virtual ~FindDupSettings() = default;
    int LookIn = 1;
    bool MatchWholeName = true;
    bool CalculateFileChecksums = false;
    bool ListInOutputWindow = true;
    bool AddToDiagram = false;
    bool HideNonMatching = false;
    bool ShowMoreDetails = true;
    bool UseRegEx = false;
    std::vector<std::wstring> FindDupHistory;  // newest first
    wxDateTime DateFrom;
    wxDateTime DateTo;
    int SizeMin = -1;
    int SizeMax = -1;
  };

  struct ContentsPaneSettings {
    virtual ~ContentsPaneSettings() = default;
    bool ShowFiles = true;
    bool ShowSubfolders = true;
    bool ShowSystem = true;
    bool ShowHidden = true;
    bool ShowReadOnly = true;
    bool ShowTemp = true;
  };

  struct ScanSettings {
    virtual ~ScanSettings() = default;
    int StartUpScanDepth = 2;
    int ScanProgressTimeout = 300;        // ms between start-up scan reports
    int UpdateScanProgressTimeout = 500;  // ms between update scan reports
    bool UpdateScanRefresh = false;
    bool DeleteUnmountedDiskData = false;
    // Set by the settings dialog when the list was edited; no registry value.
    bool ignoreListChanged = false;
    std::wstring IgnoreList = defaultIgnoreList;
  };

  struct LogSettings {
    virtual ~LogSettings() = default;
    int MaxLines = 1000;
    std::wstring LogFileLocation;  // empty: the TEMP folder
  };

  virtual ~Settings() = default;

  // The parts, in order (destroyed in reverse order).
  FadingSettings fading;
  AppearanceSettings appearance;
  LayoutSettings layout;
  DiskPaneSettings diskPane;
  RotationSettings rotation;
  FindSettings find;
  FindDupSettings findDup;
  ContentsPaneSettings contentsPane;
  ScanSettings scan;
  LogSettings log;
};

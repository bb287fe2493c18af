#pragma once
// FolderDisplayOptions: how folder icons show their folders (name length, sizes, highlights).
// The process keeps one copy, set from the settings when they are loaded and by the settings
// dialog's OK; the folder icon views and the diagram's folder colouring read it instead of the
// settings record. Each field is named after the registry value it is copied from; the
// defaults are the settings' defaults. Written and read on the main thread.

struct FolderDisplayOptions {
  int TruncateLongNames = 32;  // longest name shown in full; 0: no truncation
  bool ShowTotalSize = true;
  bool ShowFilesSize = false;
  bool ShowSubfoldersSize = false;
  bool HighlightModified = false;   // recently modified folders in green
  bool HighlightIncreased = false;  // folders recently grown past the threshold in red
  int SizeIncreaseThresholdMB = 100;
  int RecentPeriodInDays = 30;

  // The process's copy.
  static FolderDisplayOptions& current() {
    static FolderDisplayOptions options;
    return options;
  }
};

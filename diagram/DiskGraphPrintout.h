#pragma once
// DiskGraphPrintout: one page holding the whole diagram of a canvas, scaled to fit between the
// page margins of the application's page setup but never larger than on screen, with the
// caption "Brelvox Kestrix " at the margins' top left.
#include <wx/print.h>

class DiskGraphView;

class DiskGraphPrintout : public wxPrintout {
 public:
  // The canvas is not owned and outlives the printout.
  explicit DiskGraphPrintout(DiskGraphView& canvas);
  ~DiskGraphPrintout() override;

  bool OnBeginDocument(int startPage, int endPage) override;
  // Only page 1 exists.
  bool HasPage(int page) override;
  // False without a context or when drawing throws; the diagram's top-left lands at the
  // margins' top-left.
  bool OnPrintPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* selectedFrom, int* selectedTo) override;

  // The caption in 10 px "Arial", dark grey, at the margins' top-left at screen scale.
  void drawCaption();

  static const wchar_t* const caption;

 private:
  // The application's page setup, or a default one with 15 mm margins without an application.
  const wxPageSetupDialogData& pageSetup();

  DiskGraphView& canvas_;
  wxPageSetupDialogData fallbackSetup_;
};

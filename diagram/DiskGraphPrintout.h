#pragma once
// DiskGraphPrintout: one page holding the whole diagram of a canvas, with the caption
// "Brelvox Kestrix " at the top-left of the page margins of the application's page setup and
// the diagram below it, scaled to fit the rest of the margins but never larger than on screen.
// Everything is measured against the screen-size mapping of the page, so a preview shows the
// page as it is printed, whatever the context's resolution.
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
  // margins' left, one caption line and a gap below their top.
  bool OnPrintPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* selectedFrom, int* selectedTo) override;

  // The caption in 10 px "Arial", dark grey, at the margins' top-left at screen scale.
  void drawCaption();

  static const wchar_t* const caption;
  // The caption's font, in logical units of the screen-size mapping.
  static wxFont captionFont();
  // The room the caption takes above the diagram in the same units: its line of 10, the
  // line's leading and a gap. Fixed rather than measured, since a preview's small context
  // and a printer's measure the font differently.
  static constexpr int captionSpace = 18;

 private:
  // The application's page setup, or a default one with 15 mm margins without an application.
  const wxPageSetupDialogData& pageSetup();

  DiskGraphView& canvas_;
  wxPageSetupDialogData fallbackSetup_;
};

/*
 * Records the preview window's size and state in the application as it closes, and leaves the
 * closing itself to the toolkit.
 */
#include "diagram/PrintPreviewFrame.h"

#include "framework/Application.h"

wxBEGIN_EVENT_TABLE(QelPrintPreviewFrame, wxPreviewFrame)
  EVT_CLOSE(QelPrintPreviewFrame::onClose)
wxEND_EVENT_TABLE()

QelPrintPreviewFrame::QelPrintPreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title,
                                           const wxPoint& position, const wxSize& size, long style)
    : wxPreviewFrame(preview, parent, title, position, size, style) {}

void QelPrintPreviewFrame::onClose(wxCloseEvent& event) {
  if (Application* app = Application::get()) {
    const wxSize size = GetSize();
    app->printPreviewW = size.x;
    app->printPreviewH = size.y;
    app->printPreviewMaximized = IsMaximized() ? 1 : 0;
  }
  // Lets the base frame's own close handler run. Without it the event would end here and the
  // window would stay open.
  event.Skip();
}

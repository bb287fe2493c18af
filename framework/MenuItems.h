#pragma once
// Menu items with 16 x 16 icons from the program's icon resources (named by art id).
// An art id without an icon gives an item without a picture.
#include <wx/menu.h>

wxMenuItem* appendMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                           const wxString& artId);
// As appendMenuItem. The toolkit draws a disabled item's icon greyed itself and has no
// separate disabled picture on this platform, so grayArtId is accepted and not used.
wxMenuItem* appendMenuItemWithGrayIcon(wxMenu* menu, int id, const wxString& label, const wxString& help,
                                       const wxString& artId, const wxString& grayArtId);
wxMenuItem* insertMenuItem(wxMenu* menu, size_t position, int id, const wxString& label,
                           const wxString& help, const wxString& artId);

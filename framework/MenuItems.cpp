/*
 * Creates menu items with an icon and adds them to a menu at its end or at a given position. Both
 * ways share newItem, and the returned pointer stays owned by the menu.
 */
#include "framework/MenuItems.h"

#include "resources/Art.h"

namespace {

wxMenuItem* newItem(wxMenu* menu, int id, const wxString& label, const wxString& help, const wxString& artId) {
  auto* item = new wxMenuItem(menu, id, label, help);
  wxBitmapBundle icon = artBundle(artId);
  // Set before the item joins the menu, since some ports ignore a bitmap added later. Without a
  // valid icon the item stays plain.
  if (icon.IsOk()) item->SetBitmap(icon);
  return item;
}

}  // namespace

wxMenuItem* appendMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                           const wxString& artId) {
  return menu->Append(newItem(menu, id, label, help, artId));
}

wxMenuItem* appendMenuItemWithGrayIcon(wxMenu* menu, int id, const wxString& label, const wxString& help,
                                       const wxString& artId, const wxString&) {
  return appendMenuItem(menu, id, label, help, artId);
}

wxMenuItem* insertMenuItem(wxMenu* menu, size_t position, int id, const wxString& label,
                           const wxString& help, const wxString& artId) {
  return menu->Insert(position, newItem(menu, id, label, help, artId));
}

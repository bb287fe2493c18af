#pragma once
// The few things the toolkit's own API cannot ask of GTK. The build has no GTK headers, so the
// calls are looked up in the GTK library the toolkit loaded; when one is missing nothing happens.
class wxMenu;
class wxWindow;

// Takes off the item of that id the stock key GTK gave it (Ctrl+Q on the standard exit id).
void removeStockExitKey(wxMenu* menu, int id);

// Draws a spin control with narrow buttons and entry padding, so that it needs little more
// width than its digits; its best size is renewed.
void useCompactSpinStyle(wxWindow* spin);

// Gives a window with scroll bars GTK's classic bars, always drawn beside the content, in
// place of the overlay bars that show only while the pointer moves over them. Nothing for a
// window without scroll bars.
void useClassicScrollBars(wxWindow* window);

// Draws the tool bar's buttons with a narrow padding and its separators narrow, so that its
// tools need little more width than their images; its best size is renewed.
void useCompactToolBarStyle(wxWindow* toolBar);

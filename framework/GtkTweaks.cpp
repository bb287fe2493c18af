#include "framework/GtkTweaks.h"

#include <dlfcn.h>

#include <wx/menu.h>
#include <wx/window.h>

namespace {

template <typename Function>
Function gtkFunction(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The style sheet of a compact spin control: the value's digits, a narrow entry padding and
// +/- buttons of 14 pixels.
constexpr const char* kCompactSpinCss =
    "spinbutton entry, spinbutton { padding-left: 3px; padding-right: 3px; min-width: 0; }\n"
    "spinbutton button { padding-left: 1px; padding-right: 1px; min-width: 12px; }\n";

// The style sheet of a compact tool bar: tool buttons with a padding of 2 pixels and narrow
// separators, for the tool bars of the disk pages named kCompactToolBarName.
constexpr const char* kCompactToolBarName = "kestrix-compact-toolbar";
constexpr const char* kCompactToolBarCss =
    "#kestrix-compact-toolbar button { padding: 2px; min-width: 0; min-height: 0; }\n"
    "#kestrix-compact-toolbar separator { margin-left: 1px; margin-right: 1px; }\n";

constexpr unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

}  // namespace

void removeStockExitKey(wxMenu* menu, int id) {
  wxMenuItem* item = menu != nullptr ? menu->FindChildItem(id) : nullptr;
  if (item == nullptr || item->GetMenuItem() == nullptr || menu->m_accel == nullptr) return;
  using RemoveAccelerator = int (*)(void* widget, void* group, unsigned key, unsigned modifiers);
  static const auto remove = gtkFunction<RemoveAccelerator>("gtk_widget_remove_accelerator");
  constexpr unsigned kKeyQ = 0x071;       // GDK_KEY_q
  constexpr unsigned kControl = 1u << 2;  // GDK_CONTROL_MASK
  if (remove != nullptr) remove(item->GetMenuItem(), menu->m_accel, kKeyQ, kControl);
}

namespace {

using NewProvider = void* (*)();
using LoadData = int (*)(void* provider, const char* data, long length, void** error);

// A style provider holding the sheet; null when GTK lacks the calls.
void* newStyleProvider(const char* css) {
  static const auto newProvider = gtkFunction<NewProvider>("gtk_css_provider_new");
  static const auto loadData = gtkFunction<LoadData>("gtk_css_provider_load_from_data");
  if (newProvider == nullptr || loadData == nullptr) return nullptr;
  void* made = newProvider();
  loadData(made, css, -1, nullptr);
  return made;
}

}  // namespace

void useCompactSpinStyle(wxWindow* spin) {
  using StyleContext = void* (*)(void* widget);
  using AddProvider = void (*)(void* context, void* provider, unsigned priority);
  static const auto styleContext = gtkFunction<StyleContext>("gtk_widget_get_style_context");
  static const auto addProvider = gtkFunction<AddProvider>("gtk_style_context_add_provider");
  static void* const provider = newStyleProvider(kCompactSpinCss);
  if (provider == nullptr || styleContext == nullptr || addProvider == nullptr) return;
  if (spin == nullptr || spin->GetHandle() == nullptr) return;
  addProvider(styleContext(spin->GetHandle()), provider, kApplicationPriority);
  spin->InvalidateBestSize();
}

void useClassicScrollBars(wxWindow* window) {
  using TypeGetter = unsigned long (*)();
  using IsA = int (*)(void* instance, unsigned long type);
  using SetOverlay = void (*)(void* scrolled, int overlay);
  static const auto scrolledType = gtkFunction<TypeGetter>("gtk_scrolled_window_get_type");
  static const auto isA = gtkFunction<IsA>("g_type_check_instance_is_a");
  static const auto setOverlay = gtkFunction<SetOverlay>("gtk_scrolled_window_set_overlay_scrolling");
  if (scrolledType == nullptr || isA == nullptr || setOverlay == nullptr) return;
  // The toolkit wraps a window with scroll bars in a GtkScrolledWindow, its outer widget.
  void* widget = window != nullptr ? window->GetHandle() : nullptr;
  if (widget == nullptr || isA(widget, scrolledType()) == 0) return;
  setOverlay(widget, 0);
}

void useCompactToolBarStyle(wxWindow* toolBar) {
  using DefaultScreen = void* (*)();
  using AddScreenProvider = void (*)(void* screen, void* provider, unsigned priority);
  using SetName = void (*)(void* widget, const char* name);
  static const auto defaultScreen = gtkFunction<DefaultScreen>("gdk_screen_get_default");
  static const auto addScreenProvider = gtkFunction<AddScreenProvider>("gtk_style_context_add_provider_for_screen");
  static const auto setName = gtkFunction<SetName>("gtk_widget_set_name");
  if (defaultScreen == nullptr || addScreenProvider == nullptr || setName == nullptr) return;
  if (toolBar == nullptr || toolBar->GetHandle() == nullptr) return;
  // A widget's own provider does not reach its children (the tool buttons): the sheet is the
  // screen's, and it applies only to widgets below one of that name.
  static const bool added = [&] {
    void* provider = newStyleProvider(kCompactToolBarCss);
    if (provider != nullptr && defaultScreen() != nullptr)
      addScreenProvider(defaultScreen(), provider, kApplicationPriority);
    return provider != nullptr;
  }();
  if (!added) return;
  setName(toolBar->GetHandle(), kCompactToolBarName);
  toolBar->InvalidateBestSize();
}

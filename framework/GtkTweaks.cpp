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

void useCompactSpinStyle(wxWindow* spin) {
  using NewProvider = void* (*)();
  using LoadData = int (*)(void* provider, const char* data, long length, void** error);
  using StyleContext = void* (*)(void* widget);
  using AddProvider = void (*)(void* context, void* provider, unsigned priority);
  static const auto newProvider = gtkFunction<NewProvider>("gtk_css_provider_new");
  static const auto loadData = gtkFunction<LoadData>("gtk_css_provider_load_from_data");
  static const auto styleContext = gtkFunction<StyleContext>("gtk_widget_get_style_context");
  static const auto addProvider = gtkFunction<AddProvider>("gtk_style_context_add_provider");
  if (newProvider == nullptr || loadData == nullptr || styleContext == nullptr || addProvider == nullptr) return;
  static void* const provider = [&] {
    void* made = newProvider();
    loadData(made, kCompactSpinCss, -1, nullptr);
    return made;
  }();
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

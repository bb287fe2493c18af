#include "support/GtkWarningCheck.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

void onGtkMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  g_log_default_handler(domain, level, message, nullptr);
  const char* kind = (level & G_LOG_LEVEL_CRITICAL) != 0 ? "Gtk-CRITICAL" : "Gtk-WARNING";
  ADD_FAILURE() << kind << " **: " << message;
}

}  // namespace

void failTestsOnGtkWarnings() {
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL |
                                                  G_LOG_FLAG_RECURSION);
  g_log_set_handler("Gtk", levels, onGtkMessage, nullptr);
}

#include "support/GtkWarningCheck.h"

#include <cstring>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

namespace {

// Every message passes the log writer: the structured ones GTK logs itself (g_critical and
// g_warning, e.g. "Negative content height", "assertion 'size >= 0' failed in GtkScrollbar")
// and, through GLib's default handler, those of the older API (g_return_if_fail). The toolkit's
// domains fail the test: GTK's and GObject's (a widget or signal misused). Others only go to
// standard error, such as the D-Bus warning of a machine without a system bus.
GLogWriterOutput onLogMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  const bool critical = (level & G_LOG_LEVEL_CRITICAL) != 0;
  if (critical || (level & G_LOG_LEVEL_WARNING) != 0) {
    std::string domain;
    std::string message;
    for (gsize i = 0; i < count; ++i) {
      const auto* value = static_cast<const char*>(fields[i].value);
      const std::string text = fields[i].length < 0 ? std::string(value) : std::string(value, fields[i].length);
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
        domain = text;
      } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
        message = text;
      }
    }
    if (domain == "Gtk" || domain == "GLib-GObject") {
      ADD_FAILURE() << domain << (critical ? "-CRITICAL" : "-WARNING") << " **: " << message;
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void failTestsOnGtkWarnings() { g_log_set_writer_func(onLogMessage, nullptr, nullptr); }

#pragma once
// Fails the running test on every Gtk-CRITICAL and Gtk-WARNING the toolkit logs (a failed
// assertion in GTK, a widget given a negative size, ...), and on GObject's criticals and
// warnings (GLib-GObject: an object or signal misused): a GUI test passes only when what it
// did left standard error free of them. The message still goes to standard error as well.
// Called by the main of every GUI test program that runs the toolkit in its own process.
void failTestsOnGtkWarnings();

#pragma once
// What the disk model needs of the loading dialog shown during start-up: two text lines, a
// gauge, a repaint and a turn of the toolkit's event loop. The application's dialog
// implements it; everything but the post operations runs on the main thread.
#include <string>

class LoadingDialog {
 public:
  virtual ~LoadingDialog() = default;
  // The main (first) and the second text line.
  virtual void setText1(const std::wstring& text) = 0;
  virtual void setText2(const std::wstring& text) = 0;
  virtual void setGaugeRange(int range) = 0;
  virtual void setGaugeValue(int value) = 0;
  // Repaints the dialog now.
  virtual void update() = 0;
  // Lets the toolkit handle the events that are waiting, so the dialog stays responsive.
  virtual void processPendingEvents() = 0;

  // Queued to the main thread, callable from any thread (the start-up scans' reports): a
  // text for the first or the second line, a gauge value (-1 pulses the gauge).
  virtual void postText1(const std::wstring& text) = 0;
  virtual void postText2(const std::wstring& text) = 0;
  virtual void postProgress(int value) = 0;
};

/*
 * Turns calls on the DrawingTools interface into strings that a test can compare in order. A
 * drawing override hands its name and arguments to log, which formats them through the put
 * overloads and appends the line to calls. Colour setters, context switches and text measuring add
 * no line: colours are kept and show up in later drawing lines, and the context is a flag. Calls
 * with a temporary pen carry its colour and width themselves, while those for a selected pen rely
 * on the selectPen line before them.
 */
#pragma once
// Drawing tools that draw nothing and log every drawing call as one line, with the blended
// colours the call would use. Text measures 6 px per character plus 2 by 12 px.
#include <sstream>
#include <string>
#include <vector>

#include "graphview/DrawingTools.h"
#include "graphview/Icon.h"

namespace qk::test {

class RecordingDrawingTools : public DrawingTools {
 public:
  // Lines in call order, oldest first. Nothing in this class empties it, so a test interested only
  // in later calls has to clear it first.
  std::vector<std::string> calls;

  // Stands for binding a device.
  void init() { setInitialized(true); }

  // Depends on the length alone, not on face or size, so expected rectangles can be worked out by
  // hand: "ab" gives 14 x 12, "[1]" gives 20 x 12 and an empty text still 2 x 12.
  static Size measure(const std::wstring& text) { return {6 * static_cast<std::int64_t>(text.size()) + 2, 12}; }

  void useMemoryContext() override { memory_ = true; }
  void useScreenContext() override { memory_ = false; }
  void moveTo(Point p) override { log("moveTo", p); }
  void lineTo(Point p) override { log("lineTo", p, temporaryPen()); }
  void drawLine(Point from, Point to) override { log("drawLine", from, to, temporaryPen()); }
  void drawCircle(Point c, std::int32_t r) override { log("drawCircle", c, r, temporaryPen()); }
  void drawEllipse(Rectangle r) override { log("drawEllipse", r, temporaryPen()); }
  // The unnamed numbers and flags stay out of the line, so a test can check only text, face,
  // height, rectangle and colour.
  void drawTextWithFont(const std::wstring& text, const std::wstring& face, std::int32_t height, std::int32_t,
                        std::int32_t, std::int32_t, bool, bool, bool, Rectangle r) override {
    log("drawTextWithFont", narrow(text), narrow(face), height, r, color(getPenColor()));
  }
  void drawText(const std::wstring& text, const std::wstring& face, std::int32_t size, Rectangle r) override {
    log("drawText", narrow(text), narrow(face), size, r, color(getPenColor()));
  }
  Size getTextExtentWithFont(const std::wstring& text, const std::wstring&, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, bool, bool, bool) override {
    return measure(text);
  }
  Size getTextExtent(const std::wstring& text, const std::wstring&, std::int32_t) override { return measure(text); }
  void drawRectangle(Rectangle r) override { log("drawRectangle", r, temporaryPen()); }
  void drawDiamond(Point c, Size half) override { log("drawDiamond", c, half, temporaryPen()); }
  void fillRectangle(Rectangle r) override { log("fillRectangle", r, color(getBrushColor())); }
  void fillDiamond(Point c, Size half) override { log("fillDiamond", c, half, color(getBrushColor())); }
  void fillCircle(Point c, std::int32_t r) override { log("fillCircle", c, r, color(getBrushColor())); }
  void fillEllipse(Rectangle r) override { log("fillEllipse", r, color(getBrushColor())); }
  // Answers the blended colour, which may differ from the one passed to setPenColor; the raw value
  // stays in pen_.
  RgbColor getPenColor() const override { return blend(pen_); }
  RgbColor getBrushColor() const override { return blend(brush_); }
  RgbColor getFadeColor() const override { return fade_; }
  void setPenColor(RgbColor c) override { pen_ = c; }
  void setBrushColor(RgbColor c) override { brush_ = c; }
  void setFadeColor(RgbColor c) override { fade_ = c; }
  // Both copy calls drop their points and size, so the line shows only that the call came and
  // where in the order.
  void copyFromMemoryToScreen(Point, Point, Size) override { log("copyFromMemoryToScreen"); }
  void copyFromScreenToMemory(Point, Point, Size) override { log("copyFromScreenToMemory"); }
  bool isMemoryContextCurrent() const override { return memory_; }
  bool isScreenContextCurrent() const override { return !memory_; }
  void setCopyMode() override { log("setCopyMode"); }
  void setXorMode() override { log("setXorMode"); }
  void setBlackMode() override { log("setBlackMode"); }
  void selectBitmap(Bitmap*) override { log("selectBitmap"); }
  void deselectBitmap(Bitmap*) override { log("deselectBitmap"); }
  void drawBitmapPart(Bitmap*, Point p, Rectangle r) override { log("drawBitmapPart", p, r); }
  void drawBitmap(Bitmap*, Point p) override { log("drawBitmap", p); }
  // Names the icon by its resource or file name.
  void drawIcon(Icon& icon, Point p, Size s) override {
    // The resource name wins when an icon has both; the file name is used only when the resource
    // name is empty.
    log("drawIcon", narrow(icon.resourceName().empty() ? icon.fileName() : icon.resourceName()), p, s);
  }
  void setFontQuality(std::int32_t) override {}
  void setCharSet(std::int32_t) override {}
  // Logs the pen as it is at selection. The SelectedPen calls below log geometry only, so a colour
  // set afterwards does not show in their lines.
  void selectPen() override { log("selectPen", temporaryPen()); }
  void restorePen() override { log("restorePen"); }
  void selectFont(const std::wstring& face, std::int32_t size) override { log("selectFont", narrow(face), size); }
  void restoreFont() override { log("restoreFont"); }
  void selectCachedFont(const std::wstring& face, std::int32_t size) override {
    log("selectCachedFont", narrow(face), size);
  }
  void removeCachedFont(const std::wstring& face, std::int32_t size) override {
    log("removeCachedFont", narrow(face), size);
  }
  void deselectCachedFont() override { log("deselectCachedFont"); }
  void lineToSelectedPen(Point p) override { log("lineToSelectedPen", p); }
  void drawLineSelectedPen(Point from, Point to) override { log("drawLineSelectedPen", from, to); }
  void drawCircleSelectedPen(Point c, std::int32_t r) override { log("drawCircleSelectedPen", c, r); }
  void drawEllipseSelectedPen(Rectangle r) override { log("drawEllipseSelectedPen", r); }
  void drawTextSelectedFont(const std::wstring& text, Rectangle r) override {
    log("drawTextSelectedFont", narrow(text), r, color(getPenColor()));
  }
  Size getTextSizeSelectedFont(const std::wstring& text) override { return measure(text); }
  std::int32_t getTextWidthSelectedFont(const std::wstring& text) override {
    return static_cast<std::int32_t>(measure(text).width);
  }
  void drawRectangleSelectedPen(Rectangle r) override { log("drawRectangleSelectedPen", r); }
  void drawDiamondSelectedPen(Point c, Size half) override { log("drawDiamondSelectedPen", c, half); }

 private:
  struct Text {
    std::string text;
  };

  // Converts each wide character to one char with no encoding step, so expected texts should keep
  // to ASCII.
  static std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
  static Text color(RgbColor c) {
    return {"rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")"};
  }
  // Reads colour and width at the moment of the drawing call, giving for instance "rgb(64,64,64)
  // w1".
  Text temporaryPen() const { return {color(getPenColor()).text + " w" + std::to_string(penWidth)}; }

  // Each overload writes its own leading blank, so log needs no separators. An argument of a new
  // type needs an overload here, and changing a format breaks the expected strings in the tests.
  static void put(std::ostream& out, const Text& t) { out << ' ' << t.text; }
  static void put(std::ostream& out, const std::string& s) { out << ' ' << s; }
  static void put(std::ostream& out, std::int32_t n) { out << ' ' << n; }
  static void put(std::ostream& out, Point p) { out << " (" << p.x << ',' << p.y << ')'; }
  static void put(std::ostream& out, Size s) { out << " [" << s.width << 'x' << s.height << ']'; }
  static void put(std::ostream& out, Rectangle r) {
    out << " (" << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
  }

  // The comma fold calls put from left to right, so a drawBitmap at x 3, y 4 becomes "drawBitmap
  // (3,4)". With no arguments the line is just the name.
  template <class... Args>
  void log(const char* name, const Args&... args) {
    std::ostringstream out;
    out << name;
    (put(out, args), ...);
    calls.push_back(out.str());
  }

  RgbColor pen_, brush_, fade_;
  // The screen is current until useMemoryContext is called. Both context queries read this one
  // flag, so exactly one of them is true.
  bool memory_ = false;
};

}  // namespace qk::test

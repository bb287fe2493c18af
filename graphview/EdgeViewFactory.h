#pragma once
// qk::EdgeViewFactory: the only creator and the owner of edge views: one straight edge view
// per colour, handed out with its use count raised. Views are never removed while the
// process runs; the factory deletes them all when it is deleted at exit. Every acquire does
// its find-or-create under the factory's mutex.
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <vector>

class TiXmlElement;

namespace qk {

class EdgeView;
class View;

class EdgeViewFactory {
 public:
  EdgeViewFactory(const EdgeViewFactory&) = delete;
  EdgeViewFactory& operator=(const EdgeViewFactory&) = delete;
  // Deletes every registered view.
  virtual ~EdgeViewFactory();

  // The process's factory, made on first use and deleted once at exit.
  static EdgeViewFactory* instance();
  // Deletes the process's factory and its views; the next instance() makes a fresh one.
  // For tests: no view of the old factory may be used afterwards.
  static void reset();

  // The straight edge view of the colour code; a code outside 0..4 throws the view's
  // constructor error and registers nothing.
  EdgeView* acquireStraightEdgeView(std::int32_t color);

  // Reads an edge view record: class id 1 is read to the "#" and the line end and its view
  // acquired; any other id answers null with only the id and its "," consumed.
  virtual EdgeView* readView(std::istream& in);
  // Acquires the view of an XML view element with "ClassId" 1; null for another id (a
  // missing one counts as 0). A missing or unknown "Color" throws std::runtime_error
  // "Unknown StraightEdgeView".
  virtual EdgeView* readViewXml(const TiXmlElement& element);

  // The registered views in registration order (a copy taken under the mutex).
  std::vector<View*> views() const;

 protected:
  EdgeViewFactory() = default;

 private:
  static EdgeViewFactory* create();

  mutable std::mutex mutex_;
  std::vector<View*> registry_;
};

}  // namespace qk

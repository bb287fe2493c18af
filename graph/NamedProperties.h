#pragma once
// The named properties of the graph library's own algorithms and views. Each takes its
// text form from its value class; assign() takes values only from the class itself and its
// subclasses. The system properties (_I1 ... _V1) are scratch values of the layouts and
// searches: isSystem() is true for them.
#include <string>

#include "graph/Color.h"
#include "graph/PropertyTemplate.h"
#include "graph/StringProperties.h"

namespace qk {

#define QK_NAMED_PROPERTY(Class, Base, Initial)                     \
  class Class : public NamedProperty<Class, Base> {                 \
   public:                                                          \
    Class() { value = Initial; }                                    \
    static const std::string& className();                          \
  }

// Position of a vertex (50, 50 when new) and a third coordinate.
QK_NAMED_PROPERTY(X, PropertyTemplate::Int, 50);
QK_NAMED_PROPERTY(Y, PropertyTemplate::Int, 50);
QK_NAMED_PROPERTY(Z, PropertyTemplate::Int, 0);
// Weight of a vertex, drawn as a label.
QK_NAMED_PROPERTY(Weight, PropertyTemplate::Int, 1);
// Fading level of a vertex or edge in a view.
QK_NAMED_PROPERTY(Fading, PropertyTemplate::Int, 0);
// Selection flag in a view and at graph level.
QK_NAMED_PROPERTY(Selected, PropertyTemplate::Bool, false);
// Exempts a vertex or edge of a view from automatic fading.
QK_NAMED_PROPERTY(Unfaded, PropertyTemplate::Bool, false);
// Traversal mark at graph level.
QK_NAMED_PROPERTY(Visited, PropertyTemplate::Bool, false);

#define QK_SYSTEM_PROPERTY(Class, Base)                              \
  class Class : public NamedProperty<Class, Base> {                  \
   public:                                                           \
    bool isSystem() const override { return true; }                  \
    static const std::string& className();                           \
  }

// Traversal mark of the layouts: a class of its own, so a search for Visited by class does
// not find it (while a Visited takes its value).
QK_SYSTEM_PROPERTY(_V1, Visited);
QK_SYSTEM_PROPERTY(_I1, PropertyTemplate::Int);
QK_SYSTEM_PROPERTY(_I2, PropertyTemplate::Int);
QK_SYSTEM_PROPERTY(_I3, PropertyTemplate::Int);
QK_SYSTEM_PROPERTY(_R1, PropertyTemplate::Real);
QK_SYSTEM_PROPERTY(_R2, PropertyTemplate::Real);
QK_SYSTEM_PROPERTY(_R3, PropertyTemplate::Real);

#undef QK_NAMED_PROPERTY
#undef QK_SYSTEM_PROPERTY

}  // namespace qk

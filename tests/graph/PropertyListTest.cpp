#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/NamedProperties.h"
#include "PropertyTestSupport.h"

namespace qk {
namespace {

using test::setText;

// A subclass that defines only its clone: it must never be copied as its base.
struct OwnClone : X {
  Property* clone() const override { return new OwnClone(*this); }
};

struct Case {
  const char* what;
  std::function<void(FormalProperties&)> build;
};

// Clones keep every value's exact class and value, whether the set's classes can all be
// placed in one block or not, and the clone stays usable when entries are added or taken.
TEST(PropertyList, ClonesKeepClassesAndValuesAndSurviveChanges) {
  const Case cases[] = {
      {"placeable", [](FormalProperties& f) { f.addProperty(Name(L"a")); f.addProperty(filesy::UpToDate()); }},
      {"one not placeable", [](FormalProperties& f) { f.addProperty(Name(L"a")); f.properties.push_back(new OwnClone); }},
  };
  for (const Case& c : cases) {
    FormalProperties formal;
    c.build(formal);
    auto values = std::make_unique<ActualProperties>(formal);
    ASSERT_EQ(values->count(), formal.count()) << c.what;
    for (std::size_t i = 0; i < formal.count(); ++i)
      EXPECT_EQ(typeid(*values->properties[i]), typeid(*formal.properties[i])) << c.what << " " << i;
    values->at<Name>(0).set(L"b");
    ActualProperties copy(static_cast<const FormalProperties&>(*values));  // a clone of the values
    EXPECT_EQ(setText(copy), setText(*values)) << c.what;
    values->addProperty(prototypeOf<Y>());
    EXPECT_EQ(values->at<Name>(0).get(), L"b") << c.what;
    EXPECT_EQ(values->count(), formal.count() + 1) << c.what;
    delete values->properties.back();
    values->properties.pop_back();
    EXPECT_EQ(setText(*values), setText(copy)) << c.what;
  }
}

}  // namespace
}  // namespace qk

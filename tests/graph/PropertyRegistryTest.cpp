/*
 * Checks that a registry finds a property by its exact name, case and spaces included, and that
 * the first of two registrations under one name wins. A small registry fills itself in its
 * constructor; what it finds is then cloned or used as a set's prototype, and failed lookups are
 * told apart by their exception text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "graph/ActualProperties.h"
#include "graph/NamedProperties.h"
#include "graph/PropertyRegistry.h"

namespace {

class TestRegistry : public PropertyRegistry {
 public:
  TestRegistry() {
    auto* x = new qk::X;
    // X starts at 50 by default, so 77 tells this object from the plain X registered last.
    x->value = 77;
    registerProperty(x);
    registerProperty(new qk::Y);
    registerProperty(new qk::X);  // a second X: find keeps the first
  }
};

std::string findError(const PropertyRegistry& registry, const std::string& name) {
  try {
    registry.find(name);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "found";
}

TEST(PropertyRegistryTest, FindIsExactAndCaseSensitive) {
  TestRegistry registry;
  qk::Property* x = registry.find("X");
  ASSERT_EQ(typeid(*x), typeid(qk::X));
  std::unique_ptr<qk::Property> copy(x->clone());
  EXPECT_EQ(static_cast<qk::X&>(*copy).value, 77) << "the first registration wins";
  qk::FormalProperties formal;
  formal.addProperty(*registry.find("Y"));
  qk::ActualProperties values(formal);
  EXPECT_EQ(values.at<qk::Y>(0).value, 50);

  for (const char* name : {"x", "X ", "", "Z"}) EXPECT_EQ(findError(registry, name), "Property is not registered");
  EXPECT_EQ(findError(PropertyRegistry(), "X"), "Property is not registered");
}

}  // namespace

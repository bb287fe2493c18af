#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <typeinfo>

#include "graph/ActualProperties.h"
#include "graph/BlockAllocator.h"
#include "graph/FileSystemProperties.h"
#include "graph/NamedProperties.h"
#include "graph/PropertyTemplate.h"
#include "graph/SmallObjectPool.h"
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
      EXPECT_EQ(values->properties[i].type(), formal.properties[i].type()) << c.what << " " << i;
    values->at<Name>(0).set(L"b");
    ActualProperties copy(formal);
    copy.properties.cloneFrom(values->properties);  // a clone of the values
    EXPECT_EQ(setText(copy), setText(*values)) << c.what;
    values->properties.push_back(prototypeOf<Y>().clone());
    EXPECT_EQ(values->at<Name>(0).get(), L"b") << c.what;
    EXPECT_EQ(values->count(), formal.count() + 1) << c.what;
    delete values->properties.back().object();
    values->properties.pop_back();
    EXPECT_EQ(setText(*values), setText(copy)) << c.what;
  }
}

// A set whose values lie in one block (value parts without their objects) answers every
// generic operation as a set of separate objects does: text, failed reads that keep what
// they parsed, class tests, assign's class rule, names and XML. The strings' parts own a
// heap block beyond 15 bytes: long and short values replace each other, are cloned,
// assigned and read back, and a value outside Unicode fails only when written.
TEST(PropertyList, PlacedValuesKeepEveryOperation) {
  FormalProperties formal;
  formal.addProperty(Name(L"n"));
  formal.addProperty(filesy::Size());
  formal.addProperty(filesy::SubtreeSize());
  formal.addProperty(filesy::CreationTime());
  formal.addProperty(_V1());
  formal.addProperty(filesy::UpToDate());
  formal.addProperty(filesy::FullPath());
  formal.addProperty(String());
  formal.addProperty(filesy::DiskLabel());
  const std::vector<std::function<std::string(ActualProperties&)>> steps = {
      [](ActualProperties& v) {
        std::istringstream in("n2,5,6,7:8,1,1,ignored,#\n");
        v.readValues(in, 7);
        return setText(v);
      },
      [](ActualProperties& v) {
        std::istringstream in("9:x,");
        try {
          v.properties[3]->readText(in, ',');
        } catch (const std::runtime_error&) {
          return "failed " + setText(v);
        }
        return std::string("read");
      },
      [](ActualProperties& v) {
        v.properties[1]->assign(v.properties[2]);  // a Size never takes a SubtreeSize
        std::string refused = setText(v);
        v.properties[1]->assign(filesy::Size());
        const std::unique_ptr<Property> visited(v.properties[4].clone());
        v.properties[5]->assign(*visited);  // nor an UpToDate a _V1
        return refused + " " + setText(v);
      },
      [](ActualProperties& v) {
        std::string answers;
        for (const PropertyRef value : v.properties)
          answers += value->name() + (value->isSystem() ? "!" : "") + (value.as<Visited>() ? "v" : "") +
                     (value.as<SizeInBytes>() ? "s" : "") + (value.as<String>() ? "t" : "") + " ";
        return answers;
      },
      [](ActualProperties& v) {
        TiXmlElement element("Vertex");
        v.writeXml(element);
        v.properties[0]->readXml(*element.FirstChildElement()->NextSiblingElement());
        v.at<filesy::SubtreeSize>(2).set(11);
        std::unique_ptr<Property> clone(v.properties[2].clone());
        return setText(v) + " " + clone->name() + " " + test::textOf(*clone);
      },
      [](ActualProperties& v) {
        std::istringstream in("short,\"a value\x03 with a comma \xC3\xA9 and more than fifteen bytes\",\"\"q\"\",");
        v.properties[7]->readText(in, ',');
        v.properties[0]->readText(in, ',');
        v.properties[8]->readText(in, ',');
        std::string text = setText(v);
        v.properties[7]->readText(in, ',');  // at the end: an empty value
        const std::unique_ptr<Property> clone(v.properties[0].clone());
        v.properties[0]->assign(v.properties[7]);  // a Name never takes a plain String
        v.properties[7]->assign(*clone);           // a String takes any string
        v.properties[8]->assign(v.properties[0]);  // a DiskLabel never takes a Name
        v.properties[6]->assign(*clone);           // nor a FullPath a Name
        return text + " " + clone->name() + " " + test::textOf(*clone) + " " + setText(v);
      },
      [](ActualProperties& v) {
        v.at<String>(7).set(std::wstring(40, L'x') + L",\u00e9");
        v.at<filesy::FullPath>(6).set(L"C:\\kept in memory only, longer than fifteen bytes");
        std::string answers;
        std::istringstream bad("\xFF\xFE" "bad,");
        try {
          v.properties[7]->readText(bad, ',');
        } catch (const std::exception&) {
          answers += "refused ";
        }
        TiXmlElement element("Vertex");
        v.writeXml(element);
        v.at<String>(7).set(L"s");
        const TiXmlElement* child = element.FirstChildElement();
        for (int i = 0; i < 7; ++i) child = child->NextSiblingElement();
        v.properties[8]->readXml(*child);
        v.at<String>(7).set(std::wstring(1, static_cast<wchar_t>(0xD800)));  // a lone surrogate
        try {
          std::ostringstream out;
          v.properties[7]->writeText(out);
        } catch (const std::exception&) {
          answers += "unwritable ";
        }
        v.at<String>(7).set(L"");
        return answers + setText(v) + " " + (v.at<filesy::FullPath>(6).get() == L"C:\\kept in memory only, longer than fifteen bytes" ? "kept" : "lost");
      },
  };
  ActualProperties placed(formal);
  ActualProperties separate(formal);
  separate.properties.push_back(X().clone());  // adding moves the values to objects of their own
  delete separate.properties.back().object();
  separate.properties.pop_back();
  ASSERT_EQ(placed.properties[0].object(), nullptr);
  ASSERT_EQ(placed.properties[1].object(), nullptr);
  ASSERT_NE(separate.properties[1].object(), nullptr);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i](placed), steps[i](separate)) << i;
}

// The values of a set from create() lie in a room after its list, in the set's own block.
// Whatever happens to the list (values moved to objects of their own, cloned again from the
// same or another kind of set, swapped out to a list that outlives the set, cleared), it
// keeps its values and ends the block with the size it was made with: the pool hands the
// same block out next for that size (built with sanitizers, which check the size of every
// release, the pool hands out no blocks of its own).
TEST(PropertyList, ValuesInTheirSetsRoomSurviveEveryChange) {
  FormalProperties formal;
  formal.addProperty(Name(L"n"));
  formal.addProperty(filesy::Size());
  formal.addProperty(filesy::UpToDate());
  FormalProperties other;
  other.addProperty(filesy::Size());
  other.addProperty(Name(L"n"));
  const std::size_t roomBytes = PropertyList::roomBytesFor(formal.properties);
  ASSERT_GT(roomBytes, 0u);
  struct Change {
    const char* what;
    std::function<std::string(ActualProperties&, PropertyList&)> apply;  // answers the values' text
  };
  auto text = [](const PropertyList& list) {
    std::ostringstream out;
    for (const PropertyRef value : list) {
      value->writeText(out);
      out << ',';
    }
    return out.str();
  };
  const Change changes[] = {
      {"as made", [&](ActualProperties& v, PropertyList&) { return text(v.properties); }},
      {"moved to objects", [&](ActualProperties& v, PropertyList&) {
         v.properties.push_back(prototypeOf<Y>().clone());
         delete v.properties.back().object();
         v.properties.pop_back();
         return text(v.properties);
       }},
      {"cloned from its kind", [&](ActualProperties& v, PropertyList&) {
         ActualProperties source(formal);
         source.at<Name>(0).set(L"cloned");
         v.properties.cloneFrom(source.properties);
         return text(v.properties);
       }},
      {"cloned from another kind", [&](ActualProperties& v, PropertyList&) {
         ActualProperties source(other);
         source.at<Name>(1).set(std::wstring(40, L'p'));
         v.properties.cloneFrom(source.properties);
         return text(v.properties);
       }},
      {"swapped out", [&](ActualProperties& v, PropertyList& kept) {
         kept.swap(v.properties);
         return text(kept) + (v.properties.empty() ? " left empty" : " left values");
       }},
      {"cleared", [&](ActualProperties& v, PropertyList&) {
         v.properties.clear();
         return text(v.properties);
       }},
  };
  const std::string expected[] = {"long name of more than fifteen bytes,7,1,",
                                  "long name of more than fifteen bytes,7,1,",
                                  "cloned,0,0,",
                                  "0,pppppppppppppppppppppppppppppppppppppppp,",
                                  "long name of more than fifteen bytes,7,1, left empty",
                                  ""};
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    PropertyList kept;
    ActualProperties* values = ActualProperties::create(formal).release();
    ASSERT_EQ(values->properties.roomBytes(), roomBytes);
    values->at<Name>(0).set(L"long name of more than fifteen bytes");
    values->at<filesy::Size>(1).set(7);
    values->at<filesy::UpToDate>(2).set(true);
    EXPECT_EQ(changes[i].apply(*values, kept), expected[i]) << changes[i].what;
    EXPECT_EQ(values->properties.roomBytes(), roomBytes) << changes[i].what;
    void* block = values;
    ActualProperties::release(values);
    EXPECT_EQ(text(kept), i == 4 ? "long name of more than fifteen bytes,7,1," : "") << changes[i].what;
    if (poolsInUse) {
      void* next = SmallObjectPool::allocate(sizeof(ActualProperties) + roomBytes);
      EXPECT_EQ(next, block) << changes[i].what;
      SmallObjectPool::deallocate(next, sizeof(ActualProperties) + roomBytes);
    }
  }
}

}  // namespace
}  // namespace qk

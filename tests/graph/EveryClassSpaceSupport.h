#pragma once
// A space whose formal sets hold every property class a space file can name, with values
// that vary per element and strings with the awkward characters a folder name may carry
// (commas, quotes, "#", backslashes, spaces at the ends, non-ASCII), in two graphs: a tree
// with graph-level values on vertices and edges, and a second graph sharing some folders.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graph/ActualProperties.h"
#include "graph/FileSystemFormalProperties.h"
#include "graph/Graph.h"
#include "graph/Space.h"
#include "graph/StringProperties.h"

namespace qk::test {

// The class names a space file may hold, each with a value text that may carry `%s` (a
// string from oddStrings) or `%n` (a number from the element).
struct ClassValue {
  const char* name;
  const char* text;
};
inline const std::vector<ClassValue>& everyClass() {
  static const std::vector<ClassValue> classes = {
      {"Int", "-%n"}, {"Real", "%n.375"}, {"Bool", "1"}, {"String", "%s"}, {"Pointer", "0000000000000000"},
      {"UInt", "40000000%n"}, {"UInt64", "1844674407370955%n"}, {"Visited", "1"}, {"Color", "Gray"},
      {"Name", "%s"}, {"Weight", "%n"}, {"X", "-%n"}, {"Y", "%n5"}, {"Z", "-2147483648"}, {"Selected", "1"},
      {"Primitive(char)", "-%n"}, {"Primitive(unsigned int)", "%n"}, {"Primitive(__int64)", "-900000000000%n"},
      {"Primitive(unsigned __int64)", "900000000000%n"}, {"_I1", "%n"}, {"_I2", "-%n"}, {"_I3", "7"},
      {"_R1", "0.%n"}, {"_R2", "-%n.125"}, {"_R3", "1e+300"}, {"_V1", "1"}, {"Fading", "255"}, {"Unfaded", "1"},
      {"AttributeFlags", "1%n"}, {"DiskCapacity", "1099511627776"}, {"DiskFreeSpace", "%n"}, {"DiskLabel", "%s"},
      {"CreationTime", "%n:30000000"}, {"ModificationTime", "4294967295:%n"}, {"AccessTime", "%n:1"},
      {"FileSystemType", "%s"}, {"Size", "%n4096"}, {"SubtreeSize", "%n8192"}, {"UpToDate", "1"},
      {"FileCount", "%n"}, {"FullPath", "%s"},
  };
  return classes;
}

inline const std::vector<std::wstring>& oddStrings() {
  static const std::vector<std::wstring> strings = {
      L"", L"plain", L"comma, and more,,", L"\"quoted\"", L"\"", L"say \"hi\" twice \"\"", L"hash # inside #",
      L"back\\slash\\", L" spaces at both ends ", L"Donn\u00e9es \u263A \u00df", L"\U0001F4C1 folder",
      L"\u65e5\u672c\u8a9e", L"semi;colon:tab\there", L"#", L",", L"%percent%",
  };
  return strings;
}

struct EveryClassSpace {
  EveryClassSpace() {
    for (const ClassValue& entry : everyClass()) {
      vertexFormal.addPropertyByName(entry.name);
      graphFormal.addPropertyByName(entry.name);
      graphVertexFormal.addPropertyByName(entry.name);
    }
    for (const char* name : {"Weight", "Name", "Color", "CreationTime"}) edgeFormal.addPropertyByName(name);
    for (const char* name : {"_R1", "String", "UpToDate"}) graphEdgeFormal.addPropertyByName(name);
    space = std::make_unique<Space>(&vertexFormal, &edgeFormal, &graphFormal, &graphVertexFormal, &graphEdgeFormal);
    build();
  }

  // Every value of the set from its class's text, `n` choosing the number and the string.
  static void fill(ActualProperties& values, const FormalProperties& formal, std::uint64_t n) {
    std::string text = std::to_string(formal.count()) + ",";
    for (std::uint64_t i = 0; i < formal.count(); ++i) {
      std::string value;
      for (const ClassValue& entry : everyClass())
        if (formal.properties[static_cast<std::size_t>(i)]->name() == entry.name) value = entry.text;
      text += expand(value, n + i) + ",";
    }
    std::istringstream in(text + "#");
    in.ignore(static_cast<std::streamsize>(text.find(',') + 1));
    values.readValues(in, formal.count());
  }

  static std::string expand(const std::string& pattern, std::uint64_t n) {
    std::ostringstream string;
    String(oddStrings()[n % oddStrings().size()]).writeText(string);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'n' || pattern[i + 1] == 's')) {
        out += pattern[i + 1] == 'n' ? std::to_string(n % 97) : string.str();
        ++i;
      } else {
        out += pattern[i];
      }
    }
    return out;
  }

  void build() {
    std::vector<Vertex*> folders;
    tree = space->graphFactory().createGraph();
    fill(*tree->ownProperties(), vertexFormal, 3);
    fill(*tree->graphProperties(), graphFormal, 4);
    for (std::uint64_t n = 0; n < 40; ++n) {
      folders.push_back(space->vertexFactory().createVertex());
      fill(*folders.back()->ownProperties(), vertexFormal, n);
      if (n == 0) {
        tree->addVertex(folders[0]);
        continue;
      }
      Edge* edge = space->edgeFactory().createEdge(folders[(n * 7) % n], folders[n]);
      fill(*edge->ownProperties(), edgeFormal, n + 5);
      tree->addEdge(edge);
      fill(*tree->edgeProperties(edge), graphEdgeFormal, n + 11);
    }
    for (std::uint64_t n = 0; n < folders.size(); ++n)
      fill(*tree->vertexProperties(folders[n]), graphVertexFormal, n + 13);
    other = space->graphFactory().createGraph();
    fill(*other->graphProperties(), graphFormal, 21);
    other->addVertex(folders[4]);
    other->addEdge(space->edgeFactory().createEdge(folders[9], folders[4]));
    fill(*other->vertexProperties(folders[9]), graphVertexFormal, 8);
  }

  filesy::FormalProperties vertexFormal, edgeFormal, graphFormal, graphVertexFormal, graphEdgeFormal;
  std::unique_ptr<Space> space;
  Graph* tree = nullptr;
  Graph* other = nullptr;
};

}  // namespace qk::test

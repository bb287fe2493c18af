// Writes the committed seed corpora of the fuzz targets, each made by the code whose
// reader the target feeds: fuzz_seeds <fuzz folder>
#include <fstream>
#include <sstream>
#include <string>

#include "StoreSpace.h"
#include "graph/ActualProperties.h"
#include "graph/Graph.h"
#include "graph/NamedProperties.h"
#include "platform/RegistryHive.h"

namespace {

std::string folder;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  std::ofstream(folder + "/corpus/" + target + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

// A drive's graph: a root folder with two folders below it, one of them named oddly.
void fillDrive(StoreSpace& store) {
  qk::Space& space = store.space();
  qk::Graph* graph = space.graphFactory().createGraph();
  const auto name = store.data.propertyIndex[GlobalData::vertexName];
  const wchar_t* const names[] = {L"C:\\", L"Users", L"K\u00f6ln \"x\",#"};
  qk::Vertex* folders[3];
  for (int i = 0; i < 3; ++i) {
    folders[i] = space.vertexFactory().createVertex();
    folders[i]->ownProperties()->at<qk::Name>(name).set(names[i]);
  }
  graph->addEdge(space.edgeFactory().createEdge(folders[0], folders[1]));
  graph->addEdge(space.edgeFactory().createEdge(folders[0], folders[2]));
  graph->graphProperties()->at<qk::Name>(store.data.propertyIndex[GlobalData::graphName]).set(L"C:\\");
  graph->updateIncidenceLists(true);
}

void spaceSeeds() {
  for (bool filled : {false, true}) {
    StoreSpace store;
    if (filled) fillDrive(store);
    std::ostringstream text;
    store.space().writeText(text);
    seed("fuzz_space_text", filled ? "drive.qk" : "empty.qk", text.str());
    const std::string xml = folder + "/corpus/fuzz_space_xml/" + (filled ? "drive.xml" : "empty.xml");
    store.space().saveXml(xml);
  }
}

void hiveSeeds() {
  RegistryHive hive(L"HKEY_CURRENT_USER");
  const std::wstring key = L"Software\\Brelvox\\Kestrix\\Settings";
  hive.createKey(key);
  hive.setValue(key, {L"MaxLines", REG_DWORD, 1000, L""});
  hive.setValue(key, {L"IgnoreList", REG_SZ, 0, L"$*\n\"Temp\"\t\\x \u00e9\x01"});
  hive.setValue(key, {L"", REG_SZ, 0, L"default"});
  hive.createKey(L"Software\\Brelvox\\Other");
  std::ostringstream out;
  hive.write(out);
  seed("fuzz_registry_hive", "settings.reg", out.str());
}

void textSeeds() {
  using namespace std::string_literals;
  seed("fuzz_names_paths", "name", "\x00K\xc3\xb6ln\\\x01\xff"s);
  seed("fuzz_names_paths", "windows", "\x01" "C:\\x\\..\\y/"s);
  seed("fuzz_names_paths", "prefixed", "\x01\\\\?\\D:\\a"s);
  seed("fuzz_names_paths", "host", "\x02/srv/a/deep/z/:q"s);
  seed("fuzz_args", "gui", "\x00Kestrix64\x00-rescanall\x00-enable=A\x00" "B\x00-r5"s);
  seed("fuzz_args", "slash", "\x05/usr/bin/KestrixService\x00/e:x\x00/hidden\x00" "free"s);
}

}  // namespace

int main(int argc, char** argv) {
  folder = argc > 1 ? argv[1] : "fuzz";
  spaceSeeds();
  hiveSeeds();
  textSeeds();
  return 0;
}

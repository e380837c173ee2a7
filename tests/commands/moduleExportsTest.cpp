// The built module files as a host's loader sees them: their dynamic symbol
// tables, read with readelf.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DynamicSymbols {
  std::set<std::string> definedGlobals;  // name@@version, version nodes themselves left out
  std::set<std::string> undefined;       // name@version
};

DynamicSymbols readDynamicSymbols(const std::string& path) {
  const std::string command = "readelf --dyn-syms -W '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  DynamicSymbols symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string number, value, size, type, bind, visibility, section, name;
    if (!(fields >> number >> value >> size >> type >> bind >> visibility >> section >> name)) continue;
    if (number.empty() || number.back() != ':') continue;
    if (bind != "GLOBAL" && bind != "WEAK") continue;
    if (section == "UND") {
      symbols.undefined.insert(name);
    } else if (!(section == "ABS" && type == "OBJECT" && name.find('@') == std::string::npos)) {
      symbols.definedGlobals.insert(name);
    }
  }
  return symbols;
}

void expectModuleSymbols(const std::string& path, const std::vector<std::string>& boundAtV73) {
  const DynamicSymbols symbols = readDynamicSymbols(path);
  EXPECT_EQ(symbols.definedGlobals,
            (std::set<std::string>{"mexFunction@@MEX", "mexfilerequiredapiversion@@MEX"}));
  for (const std::string& name : boundAtV73)
    EXPECT_EQ(symbols.undefined.count(name + "@v7.3"), 1u) << name << " is not bound at v7.3";
}

TEST(ModuleExports, TrackPairErrorsExportsOnlyItsEntryPoints) {
  expectModuleSymbols(TRACK_PAIR_ERRORS_MODULE, {"mxCreateDoubleMatrix", "mxGetCell", "mxGetDimensions"});
}

TEST(ModuleExports, OptimalAssignmentExportsOnlyItsEntryPoints) {
  expectModuleSymbols(OPTIMAL_ASSIGNMENT_MODULE, {"mxCreateDoubleMatrix"});
}

}  // namespace

// Runs a table of command calls through the stand-in host, for comparison
// with the same calls in Octave or in another build of the modules.
//
//   standinCaseRunner <trackPairErrors module> <optimalAssignment module> <case file> <result file>
//
// Both files are whitespace-separated text, every double written as the 16
// hexadecimal digits of its bit pattern, so that nothing is lost on the way
// (NaN payloads and the sign of zero included).
//
// Case file, one entry per call:
//   case <name> <command> <requested outputs> <input count> <value>...
//   value := double <rows> <columns> <hex>...      (column-major)
//          | cell <rows> <columns> <value>...      (column-major)
//
// Result file, one entry per call:
//   case <name> outputs <count> <output>...        output := value | none
//   case <name> refused <identifier>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mexLoader.h"

namespace {

std::string nextToken(std::istream& in) {
  std::string token;
  if (!(in >> token)) throw std::runtime_error("case file ends early");
  return token;
}

size_t nextSize(std::istream& in) { return static_cast<size_t>(std::stoull(nextToken(in))); }

double doubleFromHex(const std::string& hex) {
  if (hex.size() != 16) throw std::runtime_error("not a 16-digit double: " + hex);
  const uint64_t bits = std::stoull(hex, nullptr, 16);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string hexFromDouble(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

standin::Array readValue(std::istream& in) {
  const std::string kind = nextToken(in);
  const size_t rows = nextSize(in);
  const size_t columns = nextSize(in);
  if (kind == "double") {
    std::vector<double> elements(rows * columns);
    for (double& element : elements) element = doubleFromHex(nextToken(in));
    return standin::doubleMatrix(rows, columns, elements);
  }
  if (kind == "cell") {
    std::vector<standin::Array> elements;
    for (size_t k = 0; k < rows * columns; ++k) elements.push_back(readValue(in));
    return standin::cellArray({rows, columns}, std::move(elements));
  }
  throw std::runtime_error("unknown value kind: " + kind);
}

void writeOutput(std::ostream& out, const mxArray* output) {
  if (output == nullptr) {
    out << " none";
    return;
  }
  if (!mxIsDouble(output) || mxIsComplex(output) || mxGetNumberOfDimensions(output) != 2)
    throw std::runtime_error("an output is not a real double matrix");
  out << " double " << mxGetM(output) << ' ' << mxGetN(output);
  for (const double element : standin::values(output)) out << ' ' << hexFromDouble(element);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: standinCaseRunner <trackPairErrors module> <optimalAssignment module> <case file> "
                 "<result file>\n";
    return 2;
  }
  try {
    const std::map<std::string, std::string> modulePaths = {{"trackPairErrors", argv[1]},
                                                            {"optimalAssignment", argv[2]}};
    std::map<std::string, std::unique_ptr<standin::LoadedModule>> modules;
    for (const auto& [command, path] : modulePaths)
      modules[command] = std::make_unique<standin::LoadedModule>(path);

    std::ifstream cases(argv[3]);
    if (!cases) throw std::runtime_error(std::string("cannot read ") + argv[3]);
    std::ofstream results(argv[4]);
    if (!results) throw std::runtime_error(std::string("cannot write ") + argv[4]);

    std::string keyword;
    size_t count = 0;
    while (cases >> keyword) {
      if (keyword != "case") throw std::runtime_error("expected 'case', found " + keyword);
      const std::string name = nextToken(cases);
      const std::string command = nextToken(cases);
      const int requestedOutputs = std::stoi(nextToken(cases));
      const size_t inputCount = nextSize(cases);
      std::vector<standin::Array> inputs;
      for (size_t k = 0; k < inputCount; ++k) inputs.push_back(readValue(cases));
      std::vector<const mxArray*> inputPointers;
      for (const standin::Array& input : inputs) inputPointers.push_back(input.get());

      const auto module = modules.find(command);
      if (module == modules.end()) throw std::runtime_error("unknown command: " + command);
      results << "case " << name;
      try {
        const std::vector<standin::Array> outputs = module->second->call(requestedOutputs, inputPointers);
        results << " outputs " << outputs.size();
        for (const standin::Array& output : outputs) writeOutput(results, output.get());
      } catch (const standin::HostRefusal& refusal) {
        results << " refused " << refusal.identifier();
      }
      results << '\n';
      ++count;
    }
    if (!results.flush()) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    std::cout << "ran " << count << " cases through the stand-in host\n";
  } catch (const std::exception& failure) {
    std::cerr << "standinCaseRunner: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}

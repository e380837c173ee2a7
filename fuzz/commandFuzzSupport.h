// What the two command targets share: the module loaded once, a call through
// the stand-in host, and the one acceptable kind of failure, a refusal with
// the command's own identifier and a message.
#pragma once

#include <string>
#include <vector>

#include "fuzzValues.h"
#include "mexLoader.h"

namespace commandfuzz {

// Loaded on first use and kept for the whole run.
const standin::LoadedModule& module(const char* path);

// Calls the module with the inputs as a host does and fails the run if the
// call changed any of them; returns what the call left behind.
standin::CallOutcome callLeavingInputsUnchanged(const char* path, int requested,
                                                const std::vector<standin::Array>& inputs);

// Whether the call was refused; fails the run on any other exception and on
// a refusal without a clear identifier and message.  The identifier goes to
// `identifier` when given.
inline bool refused(const standin::CallOutcome& outcome, const std::string& command,
                    std::string* identifier = nullptr) {
  if (!outcome.failure) return false;
  try {
    std::rethrow_exception(outcome.failure);
  } catch (const standin::HostRefusal& refusal) {
    fuzzvalues::require(refusal.identifier().rfind(command + ":", 0) == 0 &&
                            refusal.identifier().size() > command.size() + 1,
                        "refusal without the command's identifier");
    fuzzvalues::require(!refusal.message().empty(), "refusal without a message");
    if (identifier != nullptr) *identifier = refusal.identifier();
  } catch (const std::exception& other) {
    std::fprintf(stderr, "exception: %s\n", other.what());
    fuzzvalues::fail("the call failed with something other than a refusal");
  } catch (...) {
    fuzzvalues::fail("the call failed with something other than a refusal");
  }
  return true;
}

}  // namespace commandfuzz

// The record by which a command's checks refuse a call, the same for every
// host.  A MATLAB or Octave entry hands identifier and message to
// mexErrMsgIdAndTxt; a Python binding raises the exception that `fault`
// names, with the same identifier and message.
//
// The message is formed into the record's own fixed buffer, so a refusal
// holds no heap storage: a host whose error call does not return (and may
// leave by longjmp) leaves nothing behind.
#pragma once

#include <cstddef>

// What sort of fault a refused call has.
enum class Fault {
  none,               // not refused
  wrongKind,          // an input of the wrong kind, or the wrong number of inputs or outputs (Python: TypeError)
  wrongShapeOrValue,  // an input of the right kind with a wrong shape, size or value (Python: ValueError)
  notEnoughMemory,    // the call needs more storage than the process can obtain (Python: MemoryError)
};

constexpr size_t refusalIdentifierSize = 64;
constexpr size_t refusalMessageSize = 640;

struct Refusal {
  Fault fault;                               // Fault::none until a check refuses the call
  char identifier[refusalIdentifierSize];    // "command:reason", e.g. "trackPairErrors:tooFewColumns"
  char message[refusalMessageSize];          // one or more finished sentences, without the identifier
};

// Fills the record with the fault, the identifier and the message formed
// from a printf format (cut to the buffer's size should it ever be longer),
// and returns true, so that a check can end with `return refuse(...)`.
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
bool refuse(Refusal& refusal, Fault fault, const char* identifier, const char* format, ...);

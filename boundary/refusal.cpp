/*
 * Writes a refusal into the caller's own record.
 */
#include "refusal.h"

#include <cstdarg>
#include <cstdio>

bool refuse(Refusal& refusal, Fault fault, const char* identifier, const char* format, ...) {
  refusal.fault = fault;
  // Going through "%s" keeps a percent sign in the identifier literal.
  std::snprintf(refusal.identifier, sizeof refusal.identifier, "%s", identifier);
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(refusal.message, sizeof refusal.message, format, arguments);
  va_end(arguments);
  return true;
}

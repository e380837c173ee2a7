/*
 * Builds the refusals for bad keywords, trajectories of the wrong dimension and inexact numbers,
 * each a single formatted call to refuse whose fault decides the Python exception in raiseRefusal:
 * TypeError for wrongKind, ValueError for wrongShapeOrValue.
 */
#include "pythonChecks.h"

#include <string>

bool unknownKeywordRefused(const char* command, const char* function, const char* keyword,
                           const char* argumentNames, Refusal& refusal) {
  const std::string identifier = std::string(command) + ":unexpectedArgument";
  return refuse(refusal, Fault::wrongKind, identifier.c_str(),
                "%s has no argument named '%s'; its arguments are %s.", function, keyword, argumentNames);
}

bool repeatedArgumentRefused(const char* command, const char* function, const char* name, Refusal& refusal) {
  const std::string identifier = std::string(command) + ":unexpectedArgument";
  return refuse(refusal, Fault::wrongKind, identifier.c_str(),
                "%s was given argument '%s' twice, by position and by name.", function, name);
}

bool trajectoryDimensionsRefused(uint64_t dimensions, int list, uint64_t index, const char* given,
                                 Refusal& refusal) {
  // The index counts from 0 and the message from 1: index 1, list 0, given "a list" and 3
  // dimensions read "Element 2 of the first list is a list that makes a 3-D array", while an empty
  // given drops the middle words. The casts match %llu, since uint64_t may be another type.
  return refuse(refusal, Fault::wrongShapeOrValue, "trackPairErrors:notMatrix",
                "Element %llu of the %s list is %s%sa %llu-D array, but a trajectory is a 2-D array (one row per "
                "frame).",
                static_cast<unsigned long long>(index + 1), list == 0 ? "first" : "second", given,
                given[0] != '\0' ? " that makes " : "", static_cast<unsigned long long>(dimensions));
}

bool inexactValueRefused(const char* command, const char* what, const char* typeName, const char* value,
                         Refusal& refusal) {
  const std::string identifier = std::string(command) + ":inexactConversion";
  // The value comes as text because a double could not show it: int64 9007199254740993 would round
  // to 9007199254740992.
  return refuse(refusal, Fault::wrongShapeOrValue, identifier.c_str(),
                "%s holds the %s value %s, which has no exact float64 equal; convert it to float64 yourself if "
                "rounding it is intended.",
                what, typeName, value);
}

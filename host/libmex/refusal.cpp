// The stand-in host's error call: a module refuses a call with an identifier
// and a printf-style message; the host abandons the call.  Here that is a C++
// exception that unwinds through the module to the loader.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "mex.h"
#include "standin/hostRefusal.h"

namespace standin {

HostRefusal::HostRefusal(std::string identifier, const std::string& message)
    : std::runtime_error(message), identifier_(std::move(identifier)) {}

HostRefusal::~HostRefusal() = default;

}  // namespace standin

namespace {

std::string formatted(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::vector<char> text(static_cast<size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

extern "C" void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = formatted(format, arguments);
  va_end(arguments);
  throw standin::HostRefusal(identifier != nullptr ? identifier : "", message);
}

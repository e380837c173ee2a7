// How the stand-in host reports a call that a module refused through
// mexErrMsgIdAndTxt: the call is abandoned by throwing this, and the loader
// hands it to the test.  Not part of what a module sees.
#pragma once

#include <stdexcept>
#include <string>

namespace standin {

class HostRefusal : public std::runtime_error {
 public:
  HostRefusal(std::string identifier, const std::string& message);
  HostRefusal(const HostRefusal&) = default;
  HostRefusal& operator=(const HostRefusal&) = default;
  ~HostRefusal() override;

  const std::string& identifier() const noexcept { return identifier_; }
  std::string message() const { return what(); }

 private:
  std::string identifier_;
};

}  // namespace standin

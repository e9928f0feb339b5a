#pragma once
// A drawing that cannot be made: a missing font, a surface cairo refused.
// The message is for the user as it stands.

#include <stdexcept>
#include <string>

namespace vigilon::render {

class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vigilon::render

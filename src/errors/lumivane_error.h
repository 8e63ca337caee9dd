#pragma once
// The program's general failure type. Everything the program raises itself derives from it;
// library failures (std::bad_alloc, Ort::Exception, vips::VError) arrive as std::exception.

#include <stdexcept>
#include <string>

namespace lumivane {

class LumivaneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumivane

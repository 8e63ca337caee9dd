#pragma once
// Readable texts for caught exceptions, for failure traces and error dialogs.

#include <exception>
#include <string>

namespace lumivane {

// "TypeName: message" for an exception: the demangled type name without the program's own namespace
// ("DenoiseCancelled", "std::bad_alloc", "Ort::Exception"), then its message. Only the type name when
// the message is empty or repeats it. An empty pointer gives "unknown exception". Throws only when no
// memory is left for the text itself.
std::string describe_exception(const std::exception_ptr& failure);

// The failure's own message, as an {error} placeholder of a dialog shows it: what() of a standard
// exception (which may be empty), describe_exception for anything else.
std::string exception_message(const std::exception_ptr& failure);

// The readable form of a compiler type name: demangled where the compiler mangles, without "class " or
// "struct " prefixes and without the leading "lumivane::".
std::string readable_type_name(const char* compiler_name);

}  // namespace lumivane

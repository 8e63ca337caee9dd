/*
 * Turns a caught exception into text by rethrowing it and looking at what arrives. A standard
 * exception gives its dynamic type and what(); for anything else the type is asked of the C++
 * runtime where that is possible. Type names from both ways pass through readable_type_name.
 */
#include "base/exception_text.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace lumivane {
namespace {

constexpr std::string_view UNKNOWN_EXCEPTION = "unknown exception";
constexpr std::string_view TYPE_MESSAGE_SEPARATOR = ": ";
constexpr std::string_view OWN_NAMESPACE = "lumivane::";
constexpr std::string_view CLASS_PREFIX = "class ";
constexpr std::string_view STRUCT_PREFIX = "struct ";

std::string demangle(const char* compiler_name) {
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the pointer must release it with free,
    // not delete. A failed call falls through to the name as it was given.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(compiler_name, nullptr, nullptr, &status), &std::free);
    if (status == 0 && demangled) {
        return demangled.get();
    }
#endif
    return compiler_name;
}

void remove_prefix(std::string& text, std::string_view prefix) {
    if (std::string_view(text).starts_with(prefix)) {
        text.erase(0, prefix.size());
    }
}

std::string type_and_message(std::string type, std::string_view message) {
    // Keeps a message that merely repeats the type from giving "std::bad_alloc: std::bad_alloc".
    if (message.empty() || message == type) {
        return type;
    }
    type.append(TYPE_MESSAGE_SEPARATOR).append(message);
    return type;
}

// The type of the exception being handled, for exceptions that do not derive from std::exception.
std::string current_foreign_type() {
#if defined(__GNUG__)
    // Works only while a handler is active, so the call must stay inside a catch block; for a
    // thrown int the result is "int".
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        return readable_type_name(type->name());
    }
#endif
    return std::string(UNKNOWN_EXCEPTION);
}

}  // namespace

std::string readable_type_name(const char* compiler_name) {
    std::string name = demangle(compiler_name);
    // The order matters: "class lumivane::DenoiseCancelled" starts with the namespace only once
    // "class " is gone.
    remove_prefix(name, CLASS_PREFIX);
    remove_prefix(name, STRUCT_PREFIX);
    remove_prefix(name, OWN_NAMESPACE);
    return name;
}

std::string describe_exception(const std::exception_ptr& failure) {
    if (!failure) {
        return std::string(UNKNOWN_EXCEPTION);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return type_and_message(readable_type_name(typeid(error).name()), error.what());
    } catch (...) {
        return current_foreign_type();
    }
}

std::string exception_message(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return describe_exception(failure);
    }
}

}  // namespace lumivane

/*
 * Makes a type's mangled name readable with the C++ ABI's demangler, keeping the mangled name when
 * that fails.
 */
#include "support/Refusal.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string ExceptionTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'ed string, so std::free must release it.
    const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    return status == 0 && name ? name.get() : type.name();
}

#pragma once

// Checking what the program refuses: the kind of error and the exact message
// the user would read.

#include <gtest/gtest.h>

#include <exception>
#include <source_location>
#include <string>
#include <typeinfo>

#include "picture/Exceptions.h"

// The name of an exception's class, readable in a failure message.
std::string ExceptionTypeName(const std::type_info& type);

// The message of the E (or a class derived from it) that `action` throws;
// "" when it throws nothing. Any other exception fails the test.
template <class E, class F>
std::string RefusalMessage(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected " << ExceptionTypeName(typeid(e)) << ": " << e.what();
        return "<other exception>";
    }
    return "";
}

// Expects `action` to throw exactly an E (not a class derived from it) whose
// message is `message`. A failure names the line of the call.
template <class E, class F>
void ExpectRefusal(F&& action, const std::string& message,
                   std::source_location where = std::source_location::current()) {
    const char* file = where.file_name();
    const int line = int(where.line());
    const std::string expected = ExceptionTypeName(typeid(E)) + " \"" + message + "\"";
    try {
        action();
    } catch (const std::exception& e) {
        const auto* refusal = dynamic_cast<const Exception*>(&e);
        if (typeid(e) != typeid(E) || !refusal) {
            ADD_FAILURE_AT(file, line) << "expected " << expected << ", got " << ExceptionTypeName(typeid(e)) << " \""
                                       << e.what() << "\"";
        } else if (refusal->Message() != message) {
            ADD_FAILURE_AT(file, line) << "expected " << expected << ", got the message \"" << refusal->Message()
                                       << "\"";
        }
        return;
    }
    ADD_FAILURE_AT(file, line) << "expected " << expected << ", nothing was thrown";
}

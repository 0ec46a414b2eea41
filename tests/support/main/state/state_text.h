#pragma once

#include <QLoggingCategory>
#include <QString>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

// How the state files show what they read.
namespace orbisk::test {

inline std::string StateText(const QString& text) { return "\"" + text.toStdString() + "\""; }

inline std::string StateAddress(const void* p) {
    if (!p) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The class of an object and where it is: two of one class still differ.
template <typename T>
std::string StateObject(const T& object) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string shown = status == 0 && name ? name : typeid(object).name();
    std::free(name);
    return shown + " at " + StateAddress(&object);
}

// A replaceable function, read through its setter, which returns the one it
// replaced: put back at once.
template <typename Function, typename Setter>
std::string StateFunction(Setter set) {
    Function function = set(Function());
    const bool replaced = static_cast<bool>(function);
    const std::string type = replaced ? function.target_type().name() : "";
    set(std::move(function));
    if (!replaced) return "the program's own";
    int status = 0;
    char* name = abi::__cxa_demangle(type.c_str(), nullptr, nullptr, &status);
    std::string shown = "a test's, " + (status == 0 && name ? std::string(name) : type);
    std::free(name);
    return shown;
}

inline std::string StateLevels(const QLoggingCategory& category) {
    std::string levels;
    if (category.isDebugEnabled()) levels += "debug ";
    if (category.isInfoEnabled()) levels += "info ";
    if (category.isWarningEnabled()) levels += "warning ";
    if (category.isCriticalEnabled()) levels += "critical";
    return levels.empty() ? "none" : levels;
}

}  // namespace orbisk::test

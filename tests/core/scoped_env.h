#pragma once
// ScopedEnv: sets an environment variable (or, given nullptr, removes it) for one scope, and puts
// back on leaving whatever was there before, including its absence.
#include <cstdlib>
#include <optional>
#include <string>

namespace ms::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        put(name, value);
    }
    ScopedEnv(const char* name, const std::string& value)
        : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() { put(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void put(const char* name, const char* value) {
#ifdef _WIN32
        ::_putenv_s(name, value ? value : "");  // an empty value removes it there
#else
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
#endif
    }

    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace ms::test

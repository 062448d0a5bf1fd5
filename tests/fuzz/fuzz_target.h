#pragma once
// Random-input targets: each feeds arbitrary bytes to one parser or transformation. The driver
// (fuzz_main.cpp) runs them all for a bounded time; with clang the same targets build for
// libFuzzer (see the README).
#include <cstddef>
#include <cstdint>

namespace ms::fuzz {

using TargetFn = void (*)(const uint8_t* data, size_t size);

struct Registrar {
    Registrar(const char* name, TargetFn fn);
};

}  // namespace ms::fuzz

#define MS_FUZZ_TARGET(ident, fn) static ::ms::fuzz::Registrar ident##_fuzz_registrar(#ident, fn)

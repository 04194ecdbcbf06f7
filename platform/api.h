#pragma once
// Symbol export for the platform shared library: everything not marked stays hidden.
#define PLATFORM_API __attribute__((visibility("default")))

#pragma once
// Symbol export for the framework shared library: everything not marked stays hidden.
#define FRAMEWORK_API __attribute__((visibility("default")))

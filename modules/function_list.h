// The functions of a device library that is opened by path.
//
// They are listed once, in a macro that applies its argument to each (name, type). For the module
// each becomes an exported pointer of that name, and for the stand-in a prototype. With the list
// (its lines joined by backslashes)
//
//   #define VXCAM_DEVICE_MEMORY_FUNCTIONS(F)
//     F(MMemAlloc, void*(void* context, size_t size))
//     F(MMemFree, void(void* context, void* block))
//
// the module's VXCAM_DEFINE_POINTERS(VXCAM_DEVICE_MEMORY_FUNCTIONS) is
//
//   extern "C" {
//   VXCAM_EXPORT void* (*MMemAlloc)(void* context, size_t size);
//   VXCAM_EXPORT void (*MMemFree)(void* context, void* block);
//   }
//
// the stand-in's VXCAM_DECLARE_FUNCTIONS(VXCAM_DEVICE_MEMORY_FUNCTIONS) is the same with plain
// prototypes, void* MMemAlloc(void* context, size_t size) and so on, and the module's
// VXCAM_LOAD_LIBRARY(VXCAM_DEVICE_MEMORY_FUNCTIONS, tag, path) is
//
//   [](vxcam::SharedLibrary opened) {
//     const bool complete = opened && opened.ResolveShared("MMemAlloc", MMemAlloc) &&
//                           opened.ResolveShared("MMemFree", MMemFree);
//     return complete ? std::move(opened) : vxcam::SharedLibrary();
//   }(vxcam::SharedLibrary(tag, path))
#pragma once

#include <type_traits>

#include "platform/shared_library.h"
#include "vxcam/export.h"

#define VXCAM_FUNCTION_POINTER(name, ...) VXCAM_EXPORT std::add_pointer_t<__VA_ARGS__> name;
#define VXCAM_FUNCTION_PROTOTYPE(name, ...) VXCAM_EXPORT std::type_identity_t<__VA_ARGS__> name;
#define VXCAM_FUNCTION_RESOLVED(name, ...) &&opened.ResolveShared(#name, name)

// Both at global scope.
#define VXCAM_DEFINE_POINTERS(LIST) \
  extern "C" {                      \
  LIST(VXCAM_FUNCTION_POINTER)      \
  }
#define VXCAM_DECLARE_FUNCTIONS(LIST) \
  extern "C" {                        \
  LIST(VXCAM_FUNCTION_PROTOTYPE)      \
  }

// The SharedLibrary of the remaining arguments, with the list's pointers set. It is closed again at
// the first function that it lacks.
#define VXCAM_LOAD_LIBRARY(LIST, ...)                               \
  [](::vxcam::SharedLibrary opened) {                               \
    const bool complete = opened LIST(VXCAM_FUNCTION_RESOLVED);     \
    return complete ? std::move(opened) : ::vxcam::SharedLibrary(); \
  }(::vxcam::SharedLibrary(__VA_ARGS__))

// Memory kept for reuse is marked as not to be touched while it waits, so
// that AddressSanitizer still sees a stale pointer into it as it would see one
// into freed memory. The compiler's own macros where it has them: no-ops
// unless AddressSanitizer is on.
#pragma once

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

// The fixtures' host in a test binary with the property VORN_MEMORY_HOST.
#include "support/test_support.h"

test::HostKind test::default_host() {
  return HostKind::Memory;
}

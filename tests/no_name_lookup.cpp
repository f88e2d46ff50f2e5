// GoogleTest can stream its results to a host that it looks up by name, which a statically
// linked program cannot do without the C library's shared modules: the linker warns of it
// wherever getaddrinfo is linked in. The tests never stream their results, so a static test
// program takes this lookup in its place (-Wl,--wrap=getaddrinfo), which fails at once.
#include <netdb.h>

extern "C" int __wrap_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
  return EAI_FAIL;
}

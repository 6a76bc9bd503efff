// The site's head guard: the head of a request as a stranger sends it.
#include "site/guard.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As the guard cuts it: up to the empty line.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const zep::site::HeadRead read = zep::site::readRequestHead(end < 0 ? bytes : bytes.left(end));
    if (!read.refuse) {
        const QByteArray route = read.head.route();
        if (route.size() > 120 || route.contains(' ') || route.contains('\n'))
            __builtin_trap();
        if (read.head.length < 0)
            __builtin_trap();
        (void)read.head.field("authorization");
    }
    return 0;
}

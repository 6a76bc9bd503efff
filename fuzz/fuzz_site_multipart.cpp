// The site's multipart parser: the first line is the content type, the rest the body.
#include "site/multipart.h"
#include "site/secrets.h"

#include <cstddef>
#include <cstdint>

// The input splits at its first line feed: what comes before it is the content type, what follows
// is the body. Without a line feed the body stays empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype eol = bytes.indexOf('\n');
    const QByteArray type = eol < 0 ? bytes : bytes.left(eol);
    const QByteArray body = eol < 0 ? QByteArray() : bytes.mid(eol + 1);
    (void)zep::site::bearerSecret(type);
    const QByteArray boundary = zep::site::boundaryOf(type);
    // A type that yields no boundary still reaches the parser, with "x" in its place.
    const zep::site::FormData form = zep::site::parseFormData(body, boundary.isEmpty() ? QByteArray("x") : boundary);
    // Each part must lie inside the body: with 10 bytes, offset 4 and length 6 pass, length 7
    // traps.
    for (const zep::site::FormPart& p : form.parts)
        if (p.offset < 0 || p.length < 0 || p.offset + p.length > body.size())
            __builtin_trap();
    return 0;
}

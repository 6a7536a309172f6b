// RFC 7692 permessage-deflate as a libwebsockets 4.1 extension, in place of the one the library
// ships: the same negotiation (options, offer and answer texts) and the same bytes on the wire
// (zlib level 1, memory level 8, 15-bit windows, the 00 00 ff ff tail left off), but streams are
// reset between messages rather than ended and made again, so a message costs no allocation;
// and a message sent uncompressed inside a deflate session (RSV1 clear, as RFC 7692 allows) is
// passed on as it is. Use it in an lws_extension table under the name "permessage-deflate" (and
// "deflate-frame", which libwebsockets serves with the same callback).
// Limit: libwebsockets does not show an extension a frame's opcode, so a control frame arriving
// between the fragments of a compressed message would be taken for part of it; our peers send
// none there (pongs answer only our own pings, sent after seconds of silence).
#pragma once

#include <libwebsockets.h>

namespace wsdeflate {

int perMessageDeflate(lws_context* context, const lws_extension* extension, lws* wsi,
                      lws_extension_callback_reasons reason, void* user, void* in, size_t len);

} // namespace wsdeflate

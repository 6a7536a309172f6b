// When a connection's reading may be paused (lws_rx_flow_control(wsi, 0)) from inside one of its
// receive callbacks. Used by the messaging library and the chat service alike.
#pragma once

#include <libwebsockets.h>
#include <openssl/ssl.h>

namespace wsdeflate {

// libwebsockets 4.1 goes on reading a TLS connection while OpenSSL still holds decrypted bytes
// of the current record; once reading is paused, each such read only puts back what it took,
// and its service pass never ends: the service thread spins and every connection on it, this
// one too, hears nothing more. A pause asked from a receive callback is therefore taken only
// when OpenSSL holds nothing more; otherwise the caller pauses at the next receive callback that
// may, or between service passes, where a pause is always safe.
inline bool mayPauseReadingInCallback(lws* wsi) {
    SSL* ssl = lws_get_ssl(wsi);
    return !ssl || SSL_pending(ssl) == 0;
}

} // namespace wsdeflate

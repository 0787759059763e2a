// OpenSSL 3 under the name civetweb 1.15 loads it by ("libssl.so", this
// library's soname), with the one call civetweb still looks up by its
// OpenSSL 1.1 name. Without it civetweb either refuses TLS or, when its
// first load tolerated the missing name, calls a null pointer on the first
// HTTPS connection. The web layer loads this library before civetweb looks;
// every other name resolves through the real libssl it depends on.
#include <openssl/ssl.h>

#undef SSL_get_peer_certificate

extern "C" __attribute__((visibility("default"))) X509* SSL_get_peer_certificate(const SSL* ssl) {
  return SSL_get1_peer_certificate(ssl);
}

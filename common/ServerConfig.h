// The application server's address.
//
// The base address is fixed when the application is built: plain HTTP, the
// host ZORVO_SERVER_HOST (127.0.0.1, the local back end, unless the build
// defines another), port 8080, path "/portalis/". The JSON endpoint is the
// base followed by "inface", the upload endpoint the base followed by
// "upload"; server web pages and pictures are addressed relative to the base.
//
// Tests point the base at a peer on its own port with setServerBaseURL().
// Thread contract: reads from any thread; set the base in start-up or test
// set-up.
#pragma once

#include <string>

#ifndef ZORVO_SERVER_HOST
#define ZORVO_SERVER_HOST "127.0.0.1"
#endif

// "http://<host>:8080/portalis/".
std::string serverBaseURL();

// Replaces the base address (ending in "/"); an empty text restores the
// built-in one.
void setServerBaseURL(const std::string& url);

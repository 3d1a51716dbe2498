// Turning wire-schema messages into packet payloads and back.
//
// Every command serialises its request and parses its answer through these two
// functions, so that a request with a required field missing is refused with a
// failure (never sent half-built, never a crash) and an answer that is malformed
// or lacks a required field is reported as a failure (never taken for a success).
//
// Thread contract: stateless; any thread may call them, each on its own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <google/protobuf/message_lite.h>

// Writes `message` into `out` (size computed first, then exactly that many bytes).
// Returns false, with `out` empty, when a required field (at any depth) is missing
// or the encoding would not fit a payload. A message with no field present
// encodes to zero bytes and succeeds.
bool encodeBody(const google::protobuf::MessageLite& message, std::string& out);

// Clears `message`, then fills it from `length` bytes at `data`. Returns false on
// malformed input or when a required field is missing afterwards; the fields read
// before the fault stay in the message, absent ones read as their defaults.
// Unknown fields, fields of an unexpected wire type and enum values out of range
// are skipped (the field stays absent).
bool decodeBody(google::protobuf::MessageLite& message, const void* data, std::size_t length);

// Writes into `out` the bytes encodeBody writes for an UpStreamMessage with
// operateBits, objectName, content and pushText set to these (the message
// path's request, built without the message object and its copies of the
// texts). False, with `out` empty, when it would not fit a payload.
bool encodeUpStreamMessage(int32_t operateBits, std::string_view objectName, std::string_view content,
                           std::string_view pushText, std::string& out);

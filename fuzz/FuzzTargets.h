#pragma once

#include <cstddef>
#include <cstdint>

// One function per reader of outside bytes. libFuzzer calls them through LibFuzzerEntry.cpp; the
// replay test calls the same functions on every kept input. Each returns 0 and aborts on a fault.
int fuzzFilterText(const uint8_t *data, size_t size);
int fuzzTableBytes(const uint8_t *data, size_t size);
int fuzzTableFields(const uint8_t *data, size_t size);
int fuzzQuotePrice(const uint8_t *data, size_t size);
int fuzzQuoteName(const uint8_t *data, size_t size);
int fuzzMarkers(const uint8_t *data, size_t size);
int fuzzNameJson(const uint8_t *data, size_t size);
int fuzzPeerDatagram(const uint8_t *data, size_t size);
int fuzzPeerStream(const uint8_t *data, size_t size);
int fuzzPeerIncoming(const uint8_t *data, size_t size);

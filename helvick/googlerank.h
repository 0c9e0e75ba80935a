#pragma once

// The page-rank query routine, called by name from the crawler after it loads this
// library. Both strings are single-byte: the address as UTF-8 bytes, the buffer as it
// comes back is handed to the transfer component up to its first NUL.

#define HELVICK_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Writes into buffer (1024 bytes) the address of a page-rank query for address, ended by
// a NUL. The answer to that query is a short line ending in the rank ("Rank_1:1:7").
// A null buffer is left alone; a null address gives an empty string.
HELVICK_EXPORT void GetGoogleRank(const char* address, char* buffer);

#ifdef __cplusplus
}
#endif

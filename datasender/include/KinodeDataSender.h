/*
 * KinodeDataSender: hands binary frames from a host program to network clients, and answers the
 * clients' requests through one callback, without the host touching a socket.
 *
 * Three kinds of pipe, all servers on this machine, each addressed by an opaque handle:
 *   - TCP data pipe: listens on a port; every frame given to BDSSendData reaches every client
 *     connected at the time, in order, byte for byte (no framing is added);
 *   - UDP data pipe: a bound datagram socket; every frame goes as one datagram to each target of
 *     a list kept with BDSAddUDPClient / BDSRemoveUDPClient;
 *   - command pipe: listens on a port and answers each request record with the record that the
 *     registered BDSCmdCallback leaves behind.
 *
 * Command pipe record (requests and replies alike; numbers little-endian):
 *   bytes 0-1 0xFF 0xAA, 2-3 reserved, 4-5 command id, 6-9 signed payload length (0..100000),
 *   10-13 reserved, 14-15 0xFF 0xBB, then the payload.
 *
 * Failures show only in the results (null handle, 0, false). A handle that is not open is ignored.
 * Creating and closing pipes are called from one thread at a time, and no call for a pipe runs
 * while that pipe is being closed; BDSSendData and the UDP target calls of an open pipe may come
 * from any thread.
 */
#ifndef KINODE_DATASENDER_H
#define KINODE_DATASENDER_H

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#if defined(KINODE_DATASENDER_BUILDING)
#define BDS_API __attribute__((visibility("default")))
#else
#define BDS_API
#endif

/* Answers one command record. Called on a connection's own thread with no library lock held,
 * possibly on several connections at once. user is the pointer given at registration; connection
 * identifies the client during the call; record holds the request's 16-byte header and payload.
 * To answer, write at most 100000 payload bytes from offset 16, set the length field and return
 * true; return false to refuse (the client then gets the header with length 0). A length left
 * outside 0..100000 is answered with length 0. Bytes after the request's own payload are left
 * over from earlier records: read no more than its length. */
typedef bool (*BDSCmdCallback)(void* user, void* connection, void* record);

/* The TCP data pipe already open on port, else a new one; null when the port cannot be served. */
BDS_API void* BDSCreateDataPipe(int port);
/* A new UDP data pipe bound to port (cut to 16 bits; several may share one); null on failure. */
BDS_API void* BDSCreateUDPDataPipe(int port);
/* The command pipe already open on port, else a new one; null when the port cannot be served. */
BDS_API void* BDSCreateCmdPipe(int port);

/* Queues a copy of length bytes for a TCP or UDP data pipe and returns at once. Null data, a
 * negative length and any other handle do nothing. */
BDS_API void BDSSendData(void* pipe, const void* data, int length);

/* Adds the target (dotted IPv4 text, port) to a UDP data pipe: 1 when added, 0 for another
 * handle, an address that does not parse or a target already in the list. */
BDS_API int BDSAddUDPClient(void* pipe, const char* address, int port);
/* Removes the target from a UDP data pipe; false when it was not there. */
BDS_API bool BDSRemoveUDPClient(void* pipe, const char* address, int port);

/* Replaces the one callback of every command pipe of the process (both may be null); it serves
 * from the next record any connection receives. */
BDS_API void BDSRegisterCmdCallback(void* user, BDSCmdCallback callback);

/* Stops and frees one pipe of any kind: its threads have ended and its clients are disconnected
 * when this returns. */
BDS_API void BDSClosePipe(void* pipe);
/* Closes every TCP data pipe and every command pipe; UDP data pipes stay open. */
BDS_API void BDSClosePipeAll(void);

#ifdef __cplusplus
}
#endif

#endif

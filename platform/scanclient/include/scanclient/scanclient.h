/* The JTAG client: the JTAG hardware (cables) attached to the machine, the
 * device chain behind each cable, and the nodes of a device's debug hub,
 * opened, locked and scanned through their instruction (overlay) and data
 * registers.
 *
 * This is the project's own client over a simulated board (board.h): one
 * process-wide set of cables, each with a chain of devices, whose hub nodes
 * answer scans from simulated logic. Every call returns a ZJI_ERROR, 0 on
 * success.
 *
 * Bit strings are byte arrays, the least significant bit of byte 0 first.
 * Handles stay valid for the life of the process; a handle of hardware
 * that was taken away (the board reset) is refused with
 * ZJI_INVALID_ARGUMENT. One caller thread at a time. */
#ifndef SCANCLIENT_SCANCLIENT_H
#define SCANCLIENT_SCANCLIENT_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZJI_API __attribute__((visibility("default")))
#else
#define ZJI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int ZJI_ERROR;

enum {
    ZJI_SUCCESS = 0,
    ZJI_INVALID_ARGUMENT = 1,  /* a null or stale handle, a bad length or offset */
    ZJI_NOT_FOUND = 2,         /* no such hardware or node */
    ZJI_NOT_LOCKED = 3,        /* the chain or node is not locked by the caller */
    ZJI_LOCKED_ELSEWHERE = 4,  /* another client holds the lock */
    ZJI_ACCESS_FAILED = 5,     /* the scan did not complete */
    ZJI_CHAIN_UNREADABLE = 33, /* the device chain cannot be read */
    ZJI_BUFFER_TOO_SMALL = 47  /* the count now holds the number needed */
};

/* Flags of a data-register access. */
#define ZJI_DR_UPDATE 1u   /* the scan ends in an update of the register */
#define ZJI_DR_CAPTURE 16u /* the bits shifted out are returned */

/* The pack style of a node lock: the data of every scan sent as one stream. */
#define ZJI_PACK_STREAM 2

typedef struct zji_chain ZJI_CHAIN;
typedef struct zji_node* ZJI_OPEN;

/* One piece of JTAG hardware. The layout is fixed: callers built apart
 * read its fields at these offsets. The texts belong to the client. */
typedef struct {
    ZJI_CHAIN* chain;         /* 0: the chain behind the cable */
    uint32_t id;              /* 8: the hardware's identifier */
    uint32_t reserved0;       /* 12 */
    const char* name;         /* 16: the cable's name */
    const char* port;         /* 24: where it is attached */
    const void* reserved1[2]; /* 32 */
    const char* server;       /* 48: the JTAG server that serves it */
    const void* reserved2;    /* 56 */
} ZJI_HARDWARE;

/* One device of a chain, the same kind of record (24 bytes). */
typedef struct {
    uint32_t id;          /* 0: the device's JTAG identifier */
    uint32_t irLength;    /* 4: bits of its instruction register */
    const void* reserved; /* 8 */
    const char* name;     /* 16: the device's name */
} ZJI_DEVICE;

/* What a client claims of a node when it opens it. */
typedef struct {
    uint32_t type;
    uint32_t value;
} ZJI_CLAIM;

/* The hardware attached: *count holds the room of `list` on entry and the
 * number of pieces on return (ZJI_BUFFER_TOO_SMALL when there was too little
 * room). The timeout is in milliseconds. */
ZJI_API ZJI_ERROR zji_get_hardware(uint32_t* count, ZJI_HARDWARE* list, uint32_t timeout);
/* The first hardware of that name. */
ZJI_API ZJI_ERROR zji_find_hardware(const char* name, ZJI_HARDWARE* hardware, uint32_t timeout);

ZJI_API ZJI_ERROR zji_lock_chain(ZJI_CHAIN* chain, uint32_t timeout);
ZJI_API ZJI_ERROR zji_unlock_chain(ZJI_CHAIN* chain);
/* The devices of a locked chain, first to last, counted as zji_get_hardware counts. */
ZJI_API ZJI_ERROR zji_read_device_chain(ZJI_CHAIN* chain, uint32_t* count, ZJI_DEVICE* list, int autoscan);

/* Opens instance `instance` of the hub nodes of device `device` (its
 * position in the locked chain) whose type is node id * 2048 + 11-bit
 * manufacturer id. *count is the room for handles (at least 1) and becomes
 * the number opened. */
ZJI_API ZJI_ERROR zji_find_node(ZJI_CHAIN* chain, int device, int instance, uint32_t type, const ZJI_CLAIM* claims,
                                uint32_t claimCount, const char* application, ZJI_OPEN* node, uint32_t* count);
ZJI_API ZJI_ERROR zji_close_device(ZJI_OPEN node);

/* Scans need the node's lock, which another client may take away. */
ZJI_API ZJI_ERROR zji_lock(ZJI_OPEN node, uint32_t timeout, int packStyle);
ZJI_API ZJI_ERROR zji_unlock(ZJI_OPEN node);

/* Selects the node's instruction; `captured` (may be null) receives the
 * instruction held before. */
ZJI_API ZJI_ERROR zji_access_overlay(ZJI_OPEN node, uint32_t overlay, uint32_t* captured);

/* One scan of `length` bits through the data register: `writeLength` bits
 * of `write` shifted in from bit `writeOffset` (zeros elsewhere), and with
 * ZJI_DR_CAPTURE the `readLength` bits from `readOffset` returned in `read`. */
ZJI_API ZJI_ERROR zji_access_dr(ZJI_OPEN node, uint32_t length, uint32_t flags, uint32_t writeOffset,
                                uint32_t writeLength, const uint8_t* write, uint32_t readOffset, uint32_t readLength,
                                uint8_t* read);
/* The same scan `count` times; repetition k returns its bits from byte
 * k * ceil(readLength / 8) of `read` on. */
ZJI_API ZJI_ERROR zji_access_dr_repeat(ZJI_OPEN node, uint32_t length, uint32_t flags, uint32_t writeOffset,
                                       uint32_t writeLength, const uint8_t* write, uint32_t readOffset,
                                       uint32_t readLength, uint8_t* read, uint32_t count);
/* Sends what is queued for the node. */
ZJI_API ZJI_ERROR zji_flush(ZJI_OPEN node);

#ifdef __cplusplus
}

static_assert(sizeof(ZJI_HARDWARE) == 64 && offsetof(ZJI_HARDWARE, id) == 8 && offsetof(ZJI_HARDWARE, name) == 16 &&
                  offsetof(ZJI_HARDWARE, port) == 24 && offsetof(ZJI_HARDWARE, server) == 48,
              "the hardware record's layout is fixed");
static_assert(sizeof(ZJI_DEVICE) == 24 && offsetof(ZJI_DEVICE, name) == 16, "the device record's layout is fixed");
#endif

#endif

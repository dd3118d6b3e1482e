/* The debug hub client: the JTAG hardware by name, the devices on each, and
 * the nodes of a device's on-chip debug hub with their information records.
 *
 * This is the project's own client over the simulated board of the JTAG
 * client (scanclient/board.h). Every call returns 0 on success. Lists of
 * names belong to the library and stay valid until the next call of the
 * same function. One caller thread at a time. */
#ifndef DEBUGHUB_DEBUGHUB_H
#define DEBUGHUB_DEBUGHUB_H

#include <stdint.h>

#if defined(__GNUC__)
#define HDX_API __attribute__((visibility("default")))
#else
#define HDX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    HDX_SUCCESS = 0,
    HDX_INVALID_ARGUMENT = 1, /* a null pointer or an unknown hub handle */
    HDX_NOT_FOUND = 2,        /* no such hardware, device or node */
    HDX_NO_HUB = 3            /* the device carries no configured design */
};

/* The information record of a hub node. Byte 0 is the record kind (0),
 * byte 1 the node's instance, bytes 2 and 3 the manufacturer id (11 bits,
 * little-endian), byte 4 the node id and byte 5 its version; bytes 6 and 7
 * are reserved (0). */
typedef struct {
    uint8_t bytes[8];
} HDX_NODE_INFO;

HDX_API int hdx_get_hardware(int* count, const char* const** names);
HDX_API int hdx_get_device(const char* hardware, int* count, const char* const** names);
/* The hub of the last device of that name on the first hardware of that
 * name; *hub is a handle of 0 or more. */
HDX_API int hdx_hub_open(const char* hardware, const char* device, int* hub);
HDX_API int hdx_hub_get_number_of_nodes(int hub, uint8_t* count);
HDX_API int hdx_hub_get_node_info(int hub, uint8_t index, HDX_NODE_INFO* info);
HDX_API int hdx_hub_close(int hub);

#ifdef __cplusplus
}
#endif

#endif

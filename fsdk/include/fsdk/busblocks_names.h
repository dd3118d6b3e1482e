// Attribute names of the bus and external-interface export: block types,
// parameters, port and wire keys, the access-mode values, model settings and
// the memory-mapped bus signal identifiers. Stored designs hold these
// literals, so they never change. Constants that share a text intern to the
// same value and are interchangeable at run time: the three interface-name
// keys ("corridorMMInterfaceName") and the external-memory data port and
// wire ("data").
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// Component description settings.
extern const StaticString A_HWTCL_SUPPORTED_PACKAGE;
extern const StaticString A_GENERATE_HWTCL;

// Memory-mapped interface of a block: its name and its own widths (numbers;
// -1 means not set).
extern const StaticString A_CORRIDOR_MM_INTERFACE_NAME;
extern const StaticString A_CORRIDOR_MM_DATA_WIDTH;
extern const StaticString A_CORRIDOR_MM_ADDRESS_WIDTH;
extern const StaticString A_CORRIDOR_MM_BURSTCOUNT_WIDTH;

// The four interface block types, and the interface-name key as the slave
// and master sides use it ("corridorMMInterfaceName" again). The bus passes
// use the slave-side key.
extern const StaticString A_CORRIDOR_MM_SLAVE_IN_BLOCK;
extern const StaticString A_CORRIDOR_MM_SLAVE_OUT_BLOCK;
extern const StaticString A_CORRIDOR_MM_SLAVE_INTERFACE_NAME;
extern const StaticString A_CORRIDOR_MM_MASTER_IN_BLOCK;
extern const StaticString A_CORRIDOR_MM_MASTER_OUT_BLOCK;
extern const StaticString A_CORRIDOR_MM_MASTER_INTERFACE_NAME;

// Signal identifiers; getCorridorMMPortName turns each into its role word.
extern const StaticString A_CORRIDOR_MM_ADDRESS;
extern const StaticString A_CORRIDOR_MM_BEGINTRANSFER;
extern const StaticString A_CORRIDOR_MM_BYTEENABLE;
extern const StaticString A_CORRIDOR_MM_BYTEENABLE_N;
extern const StaticString A_CORRIDOR_MM_DEBUGACCESS;
extern const StaticString A_CORRIDOR_MM_READ;
extern const StaticString A_CORRIDOR_MM_READ_N;
extern const StaticString A_CORRIDOR_MM_READDATA;
extern const StaticString A_CORRIDOR_MM_WRITE;
extern const StaticString A_CORRIDOR_MM_WRITE_N;
extern const StaticString A_CORRIDOR_MM_WRITEDATA;
extern const StaticString A_CORRIDOR_MM_LOCK;
extern const StaticString A_CORRIDOR_MM_WAITREQUEST;
extern const StaticString A_CORRIDOR_MM_WAITREQUEST_N;
extern const StaticString A_CORRIDOR_MM_READDATAVALID;
extern const StaticString A_CORRIDOR_MM_READDATAVALID_N;
extern const StaticString A_CORRIDOR_MM_BURSTCOUNT;
extern const StaticString A_CORRIDOR_MM_BEGINBURSTTRANSFER;

// Streaming interfaces: block types, the model setting that makes a model a
// streaming model (any value) and extra interface parameters.
extern const StaticString A_CORRIDOR_ST_SOURCE_BLOCK;
extern const StaticString A_CORRIDOR_ST_SINK_BLOCK;
extern const StaticString A_CORRIDOR_ST_MODE;
extern const StaticString A_CORRIDOR_ST_EXTRA_PARAMS;

// External-memory blocks: their parameters, the keys of their ports and
// wires, and their two block types.
extern const StaticString A_EXTMEM_ID;
extern const StaticString A_EXTMEM_NAME;
extern const StaticString A_EXTMEM_DATA_WIDTH;
extern const StaticString A_EXTMEM_ADDR_WIDTH;
extern const StaticString A_EXTMEM_BYTEENABLE_WIDTH;
extern const StaticString A_EXTMEM_BURSTCOUNT_WIDTH;
extern const StaticString A_EXTMEM_PORT_READ;
extern const StaticString A_EXTMEM_PORT_ADDRESS;
extern const StaticString A_EXTMEM_PORT_BURSTCOUNT;
extern const StaticString A_EXTMEM_PORT_WRITE;
extern const StaticString A_EXTMEM_PORT_DATA;
extern const StaticString A_EXTMEM_PORT_BYTEENABLE;
extern const StaticString A_EXTMEM_WIRE_VALID;
extern const StaticString A_EXTMEM_WIRE_READY;
extern const StaticString A_EXTMEM_WIRE_DATA;
extern const StaticString A_EXTMEM_READ_BLOCK;
extern const StaticString A_EXTMEM_WRITE_BLOCK;

// Bus-mapped blocks: the base address, the access mode and its values.
extern const StaticString A_BUS_BASE_ADDR;
extern const StaticString A_BUS_ACCESS_MODE;
extern const StaticString A_BUS_ACCESS_READ;
extern const StaticString A_BUS_ACCESS_WRITE;
extern const StaticString A_BUS_ACCESS_READ_WRITE;
// A block whose bus data are exposed holds A_TRUE here: it is reached by its
// own interface, not through its model's bus, and its own type handler
// types the bus data.
extern const StaticString A_BUS_EXPOSE;
// Bus boundary blocks.
extern const StaticString A_BUS_IN_BLOCK;
extern const StaticString A_BUS_OUT_BLOCK;

// Registers.
extern const StaticString A_REGISTER_BLOCK;
extern const StaticString A_REGISTER_NAME;
extern const StaticString A_REGISTER_MSB;
extern const StaticString A_REGISTER_LSB;
extern const StaticString A_REGISTER_DESC;
extern const StaticString A_REGISTER_INITIAL_VALUE;
extern const StaticString A_REGISTER_OUTPUT_TYPE;
extern const StaticString A_REGISTER_PORT_DATA;
extern const StaticString A_REGISTER_PORT_WRITE_ENABLE;
extern const StaticString A_REGISTER_WIRE_DATA;

// Shared memories and the placeholder a moved one leaves behind.
extern const StaticString A_SHARED_MEM_BLOCK;
extern const StaticString A_SHARED_MEM_DESC;
extern const StaticString A_SHARED_MEM_SIZE;
extern const StaticString A_SHARED_MEM_ADDR_MAP;
extern const StaticString A_SHARED_MEM_INITIAL_DATA;
extern const StaticString A_SHARED_MEM_OUTPUT_TYPE;
extern const StaticString A_SHARED_MEM_PORT_ADDR;
extern const StaticString A_SHARED_MEM_PORT_DATA;
extern const StaticString A_SHARED_MEM_PORT_WRITE_ENABLE;
extern const StaticString A_SHARED_MEM_WIRE_DATA;
extern const StaticString A_SHARED_MEM_PLACEHOLDER_BLOCK;

// Bus-signals blocks: the raw bus handed to the user's logic.
extern const StaticString A_BUS_SIGNALS_BLOCK;
extern const StaticString A_BUS_SIGNALS_PORT_DATA;
extern const StaticString A_BUS_SIGNALS_PORT_VALID;
extern const StaticString A_BUS_SIGNALS_WIRE_ADDR;
extern const StaticString A_BUS_SIGNALS_WIRE_DATA;
extern const StaticString A_BUS_SIGNALS_WIRE_WRITE_ENABLE;

// Bus settings of models and blocks.
extern const StaticString A_IS_DECODE_MAGIC_BLOCK;
extern const StaticString A_BUS_ATBS_ENABLED;
extern const StaticString A_BUS_USE_PIPELINED_READS;
extern const StaticString A_BUS_DISABLE_INDIVIDUAL_ATB;

// File and entity name overrides of a model.
extern const StaticString A_OVERRIDE_FILENAME;
extern const StaticString A_OVERRIDE_ENTITYNAME;

}  // namespace fsdk

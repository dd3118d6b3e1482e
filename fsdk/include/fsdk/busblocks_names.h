// Attribute names of the bus and external-interface export: block types,
// parameters and the memory-mapped bus signal identifiers. Stored designs
// hold these literals, so they never change. Constants that share a text
// (the interface-name keys) intern to the same value and are
// interchangeable at run time.
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// Memory-mapped interface of a block: its name and its own widths (numbers;
// -1 means not set).
extern const StaticString A_CORRIDOR_MM_INTERFACE_NAME;
extern const StaticString A_CORRIDOR_MM_DATA_WIDTH;
extern const StaticString A_CORRIDOR_MM_ADDRESS_WIDTH;
extern const StaticString A_CORRIDOR_MM_BURSTCOUNT_WIDTH;

// The four interface block types, and the interface-name key as the slave
// side uses it ("corridorMMInterfaceName" again).
extern const StaticString A_CORRIDOR_MM_SLAVE_IN_BLOCK;
extern const StaticString A_CORRIDOR_MM_SLAVE_OUT_BLOCK;
extern const StaticString A_CORRIDOR_MM_SLAVE_INTERFACE_NAME;
extern const StaticString A_CORRIDOR_MM_MASTER_IN_BLOCK;
extern const StaticString A_CORRIDOR_MM_MASTER_OUT_BLOCK;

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

// A block whose bus data are exposed holds A_TRUE here; its own type
// handler then types the bus data.
extern const StaticString A_BUS_EXPOSE;
// Bus boundary blocks.
extern const StaticString A_BUS_IN_BLOCK;
extern const StaticString A_BUS_OUT_BLOCK;

// How a block is reached over the bus: one of the three access values.
extern const StaticString A_BUS_ACCESS_MODE;
extern const StaticString A_BUS_ACCESS_READ;
extern const StaticString A_BUS_ACCESS_WRITE;
extern const StaticString A_BUS_ACCESS_READ_WRITE;

// Marks the bus slave fabric's model and the block that instantiates it.
extern const StaticString A_IS_DECODE_MAGIC_BLOCK;
// Bus settings: automatic test benches, pipelined reads, and no test bench
// of its own for a subsystem behind the bus.
extern const StaticString A_BUS_ATBS_ENABLED;
extern const StaticString A_BUS_USE_PIPELINED_READS;
extern const StaticString A_BUS_DISABLE_INDIVIDUAL_ATB;

// Generation of a model: its component description, and the file and
// entity names it is generated under.
extern const StaticString A_GENERATE_HWTCL;
extern const StaticString A_OVERRIDE_FILENAME;
extern const StaticString A_OVERRIDE_ENTITYNAME;

}  // namespace fsdk

/* The S-function interface: the SimStruct an S-function receives in every
 * callback and the services it calls on it (parameters, ports, signals,
 * sample times and hits, work vectors, data types, the error status).
 *
 * An S-function source defines S_FUNCTION_NAME and S_FUNCTION_LEVEL 2,
 * includes this header, defines its callbacks (the optional ones announced
 * by their MDL_* macros) and ends by including "simulink.c", which builds
 * the callback table and the module's MEX entry point.
 *
 * Misuse the engine cannot go on from (a port or parameter index out of
 * range, a signal asked for in a form the port was not declared with) ends
 * the callback as an error of the block, never the process. */
#ifndef FENBA_SIMULINK_SIMSTRUC_H
#define FENBA_SIMULINK_SIMSTRUC_H

#include "mex.h"

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define SL_API __attribute__((visibility("default")))
#else
#define SL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef double real_T;
typedef double real64_T;
typedef float real32_T;
typedef double time_T;
typedef int int_T;
typedef unsigned int uint_T;
typedef unsigned char boolean_T;
typedef char char_T;
typedef char byte_T;
typedef int8_t int8_T;
typedef uint8_t uint8_T;
typedef int16_t int16_T;
typedef uint16_t uint16_T;
typedef int32_t int32_T;
typedef uint32_t uint32_T;

typedef struct SimStruct_tag SimStruct;

/* ---------------------------------------------------------------- values */

#define DYNAMICALLY_SIZED (-1)
#define DYNAMIC_DIMENSION (-1)
#define DYNAMICALLY_TYPED (-1)
#define INVALID_DTYPE_ID (-10)

#define COMPLEX_INHERITED (-1)
#define COMPLEX_NO 0
#define COMPLEX_YES 1

#define INHERITED_SAMPLE_TIME (-1.0)
#define CONTINUOUS_SAMPLE_TIME 0.0
#define PORT_BASED_SAMPLE_TIMES (-1)
#define CONSTANT_TID (-2)

#define SS_PRM_NOT_TUNABLE 0
#define SS_PRM_TUNABLE 1

typedef int_T DTypeId;
typedef int_T CSignal_T;

/* The built-in data types. */
typedef enum {
    SS_DOUBLE = 0,
    SS_SINGLE = 1,
    SS_INT8 = 2,
    SS_UINT8 = 3,
    SS_INT16 = 4,
    SS_UINT16 = 5,
    SS_INT32 = 6,
    SS_UINT32 = 7,
    SS_BOOLEAN = 8
} BuiltInDTypeId;

typedef enum { SOLVER_MODE_AUTO = 0, SOLVER_MODE_SINGLETASKING = 1, SOLVER_MODE_MULTITASKING = 2 } SolverMode;

/* Why the engine calls: a simulation, or only mdlInitializeSizes when the
 * S-function is called as a MATLAB function. */
typedef enum {
    SS_SIMMODE_NORMAL = 0,
    SS_SIMMODE_SIZES_CALL_ONLY = 1,
    SS_SIMMODE_RTWGEN = 2,
    SS_SIMMODE_EXTERNAL = 3
} SS_SimMode;

/* A port's dimensions: width = product of the numDims sizes in dims. */
typedef struct {
    int_T width;
    int_T numDims;
    int_T* dims;
} DimsInfo_T;
#define DECL_AND_INIT_DIMSINFO(name) DimsInfo_T name = {DYNAMICALLY_SIZED, DYNAMICALLY_SIZED, NULL}

/* One pointer per element of an input port. */
typedef const void* const* InputPtrsType;
typedef const real_T* const* InputRealPtrsType;

/* ---------------------------------------------------------------- parameters */

/* The dialog parameters the block expects; -1 accepts any number. After
 * mdlInitializeSizes the engine refuses a block given another number. */
SL_API void ssSetNumSFcnParams(SimStruct* S, int_T count);
SL_API int_T ssGetNumSFcnParams(SimStruct* S);
/* The number the block was given. */
SL_API int_T ssGetSFcnParamsCount(SimStruct* S);
/* The evaluated parameter; the engine owns it for the whole run. */
SL_API const mxArray* ssGetSFcnParam(SimStruct* S, int_T index);
SL_API void ssSetSFcnParamTunable(SimStruct* S, int_T index, int_T tunable);

/* ---------------------------------------------------------------- ports */

/* Zero when the engine refuses the count. */
SL_API int_T ssSetNumInputPorts(SimStruct* S, int_T count);
SL_API int_T ssSetNumOutputPorts(SimStruct* S, int_T count);
SL_API int_T ssGetNumInputPorts(SimStruct* S);
SL_API int_T ssGetNumOutputPorts(SimStruct* S);

/* Dimension setters give zero when the engine refuses the setting (sizes
 * that are neither positive nor dynamic, a width that is not their
 * product, a port that does not exist). */
SL_API int_T ssSetInputPortWidth(SimStruct* S, int_T port, int_T width);
SL_API int_T ssSetInputPortVectorDimension(SimStruct* S, int_T port, int_T width);
SL_API int_T ssSetInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims);
SL_API int_T ssSetOutputPortWidth(SimStruct* S, int_T port, int_T width);
SL_API int_T ssSetOutputPortVectorDimension(SimStruct* S, int_T port, int_T width);
SL_API int_T ssSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims);
SL_API int_T ssGetInputPortWidth(SimStruct* S, int_T port);
SL_API int_T ssGetInputPortNumDimensions(SimStruct* S, int_T port);
SL_API const int_T* ssGetInputPortDimensions(SimStruct* S, int_T port);
SL_API int_T ssGetOutputPortWidth(SimStruct* S, int_T port);
SL_API int_T ssGetOutputPortNumDimensions(SimStruct* S, int_T port);
SL_API const int_T* ssGetOutputPortDimensions(SimStruct* S, int_T port);

/* Feedthrough inputs are read in the step that computes the outputs; the
 * engine sorts the blocks by them. */
SL_API void ssSetInputPortDirectFeedThrough(SimStruct* S, int_T port, int_T feedthrough);
SL_API int_T ssGetInputPortDirectFeedThrough(SimStruct* S, int_T port);
/* A contiguous input is read with ssGetInputPortSignal, any other through
 * its element pointers. */
SL_API void ssSetInputPortRequiredContiguous(SimStruct* S, int_T port, int_T contiguous);
SL_API int_T ssGetInputPortRequiredContiguous(SimStruct* S, int_T port);
SL_API int_T ssGetInputPortConnected(SimStruct* S, int_T port);
SL_API int_T ssGetOutputPortConnected(SimStruct* S, int_T port);

/* Complex signals hold re, im per element. */
SL_API void ssSetInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity);
SL_API void ssSetOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity);
SL_API CSignal_T ssGetInputPortComplexSignal(SimStruct* S, int_T port);
SL_API CSignal_T ssGetOutputPortComplexSignal(SimStruct* S, int_T port);

SL_API void ssSetInputPortDataType(SimStruct* S, int_T port, DTypeId id);
SL_API void ssSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id);
SL_API DTypeId ssGetInputPortDataType(SimStruct* S, int_T port);
SL_API DTypeId ssGetOutputPortDataType(SimStruct* S, int_T port);

/* ---------------------------------------------------------------- signals */

SL_API const void* ssGetInputPortSignal(SimStruct* S, int_T port);
SL_API const real_T* ssGetInputPortRealSignal(SimStruct* S, int_T port);
SL_API InputPtrsType ssGetInputPortSignalPtrs(SimStruct* S, int_T port);
SL_API InputRealPtrsType ssGetInputPortRealSignalPtrs(SimStruct* S, int_T port);
SL_API void* ssGetOutputPortSignal(SimStruct* S, int_T port);
SL_API real_T* ssGetOutputPortRealSignal(SimStruct* S, int_T port);

/* ---------------------------------------------------------------- sample times */

/* PORT_BASED_SAMPLE_TIMES gives every port its own sample time. Periods:
 * INHERITED_SAMPLE_TIME, CONTINUOUS_SAMPLE_TIME, mxGetInf() for constant,
 * or a positive period. */
SL_API void ssSetNumSampleTimes(SimStruct* S, int_T count);
/* Of a block: its sample times; of the root: the model's table. */
SL_API int_T ssGetNumSampleTimes(SimStruct* S);
SL_API void ssSetSampleTime(SimStruct* S, int_T sti, time_T period);
SL_API void ssSetOffsetTime(SimStruct* S, int_T sti, time_T offset);
SL_API time_T ssGetSampleTime(SimStruct* S, int_T sti);
SL_API time_T ssGetOffsetTime(SimStruct* S, int_T sti);
SL_API void ssSetInputPortSampleTime(SimStruct* S, int_T port, time_T period);
SL_API void ssSetInputPortOffsetTime(SimStruct* S, int_T port, time_T offset);
SL_API void ssSetOutputPortSampleTime(SimStruct* S, int_T port, time_T period);
SL_API void ssSetOutputPortOffsetTime(SimStruct* S, int_T port, time_T offset);
SL_API time_T ssGetInputPortSampleTime(SimStruct* S, int_T port);
SL_API time_T ssGetInputPortOffsetTime(SimStruct* S, int_T port);
SL_API time_T ssGetOutputPortSampleTime(SimStruct* S, int_T port);
SL_API time_T ssGetOutputPortOffsetTime(SimStruct* S, int_T port);
/* The index of the port's time in the block's sample times. */
SL_API int_T ssGetInputPortSampleTimeIndex(SimStruct* S, int_T port);
SL_API int_T ssGetOutputPortSampleTimeIndex(SimStruct* S, int_T port);

/* ---------------------------------------------------------------- time and hits */

SL_API time_T ssGetT(SimStruct* S);
SL_API time_T ssGetTaskTime(SimStruct* S, int_T sti);
SL_API time_T ssGetTStart(SimStruct* S);
SL_API time_T ssGetTFinal(SimStruct* S);
SL_API time_T ssGetStepSize(SimStruct* S);
/* Whether the block's sample time sti has a hit in the call for task tid:
 * single-tasking, the hit flag of its task at this time; multi-tasking,
 * whether tid is its task. A constant sample time hits only the constant
 * task's call. */
SL_API int_T ssIsSampleHit(SimStruct* S, int_T sti, int_T tid);
SL_API int_T ssIsMajorTimeStep(SimStruct* S);
SL_API SolverMode ssGetSolverMode(SimStruct* S);
/* The block's task per sample time (CONSTANT_TID for a constant one). */
SL_API int_T* ssGetSampleTimeTaskIDPtr(SimStruct* S);
/* The model's hit flag per task at this time. */
SL_API int_T* ssGetSampleHitPtr(SimStruct* S);

/* ---------------------------------------------------------------- work and states */

/* Work vectors are zeroed before mdlStart and live until the run ends. */
SL_API void ssSetNumPWork(SimStruct* S, int_T count);
SL_API int_T ssGetNumPWork(SimStruct* S);
SL_API void** ssGetPWork(SimStruct* S);
SL_API void ssSetNumIWork(SimStruct* S, int_T count);
SL_API int_T ssGetNumIWork(SimStruct* S);
SL_API int_T* ssGetIWork(SimStruct* S);
SL_API void ssSetNumRWork(SimStruct* S, int_T count);
SL_API int_T ssGetNumRWork(SimStruct* S);
SL_API real_T* ssGetRWork(SimStruct* S);
/* Recorded; the engine has no states, modes or zero crossings to solve. */
SL_API int_T ssSetNumDWork(SimStruct* S, int_T count);
SL_API int_T ssGetNumDWork(SimStruct* S);
SL_API void ssSetNumContStates(SimStruct* S, int_T count);
SL_API int_T ssGetNumContStates(SimStruct* S);
SL_API void ssSetNumDiscStates(SimStruct* S, int_T count);
SL_API int_T ssGetNumDiscStates(SimStruct* S);
SL_API void ssSetNumModes(SimStruct* S, int_T count);
SL_API int_T ssGetNumModes(SimStruct* S);
SL_API void ssSetNumNonsampledZCs(SimStruct* S, int_T count);
SL_API int_T ssGetNumNonsampledZCs(SimStruct* S);

/* ---------------------------------------------------------------- identity */

/* A block's full path; the root's is the model name. */
SL_API const char* ssGetPath(SimStruct* S);
/* Every block's parent is the model's root SimStruct. */
SL_API SimStruct* ssGetParentSS(SimStruct* S);
SL_API SimStruct* ssGetRootSS(SimStruct* S);
SL_API void* ssGetUserData(SimStruct* S);
SL_API void ssSetUserData(SimStruct* S, void* data);
SL_API SS_SimMode ssGetSimMode(SimStruct* S);

/* The engine records the option bits and gives them no behaviour, but for
 * one: a block with SS_OPTION_DISALLOW_CONSTANT_SAMPLE_TIME whose inherited
 * sample time would be constant takes the base step instead, so that it
 * runs at every step of the model. */
#define SS_OPTION_DISALLOW_CONSTANT_SAMPLE_TIME 0x00000010
SL_API void ssSetOptions(SimStruct* S, uint_T options);
SL_API uint_T ssGetOptions(SimStruct* S);

/* The engine reads the text after the callback returns, so it must outlive
 * the call (a static or persistent buffer); NULL clears the status. */
SL_API void ssSetErrorStatus(SimStruct* S, const char* message);
SL_API const char* ssGetErrorStatus(SimStruct* S);

/* ---------------------------------------------------------------- data types */

/* Types registered by name live in the model being compiled: a name
 * registered again gives the same id. INVALID_DTYPE_ID when there is no
 * such type. */
SL_API DTypeId ssRegisterDataType(SimStruct* S, const char* name);
/* Nonzero on success; a size set before can be set again only to itself. */
SL_API int_T ssSetDataTypeSize(SimStruct* S, DTypeId id, int_T size);
SL_API int_T ssGetDataTypeSize(SimStruct* S, DTypeId id);
/* Copies size bytes (the size must be set); every signal of the type starts
 * as this element. Nonzero on success. */
SL_API int_T ssSetDataTypeZero(SimStruct* S, DTypeId id, const void* zero);
SL_API const void* ssGetDataTypeZero(SimStruct* S, DTypeId id);
SL_API const char* ssGetDataTypeName(SimStruct* S, DTypeId id);
SL_API DTypeId ssGetDataTypeId(SimStruct* S, const char* name);

/* The model's data-type services for conversions; NULL outside a model
 * being compiled or run (a sizes-only call has none). */
typedef struct slDataTypeAccess_tag slDataTypeAccess;
SL_API slDataTypeAccess* ssGetDataTypeAccess(SimStruct* S);
/* Converts count elements of type srcId at src into type dstId at dst;
 * on failure returns 0 and, when errorSlot is given, points it at a text
 * that outlives the call. */
typedef boolean_T (*ConvertBetweenFcn)(DTypeId dstId, DTypeId srcId, int_T count, const void* src, void* dst,
                                       const char** errorSlot);
/* Registers the conversion of a registered type for the named block;
 * nonzero on success, 0 without access or for an unknown id. */
SL_API int_T dtaSetConvertBetweenFcn(slDataTypeAccess* access, const char* blockPath, DTypeId id,
                                     ConvertBetweenFcn fcn);

#ifdef __cplusplus
}
#endif

#endif

/* The mx array API offered to MATLAB commands and S-functions.
 *
 * Arrays are N-dimensional and column-major, with the real and imaginary
 * parts held apart. Arrays created during a MEX call belong to that call and
 * are freed when it ends, unless they are returned or made persistent. */
#ifndef FENBA_MEX_MATRIX_H
#define FENBA_MEX_MATRIX_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define MX_API __attribute__((visibility("default")))
#define MX_NORETURN __attribute__((noreturn))
#else
#define MX_API
#define MX_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;

typedef size_t mwSize;
typedef size_t mwIndex;
typedef ptrdiff_t mwSignedIndex;
typedef bool mxLogical;
#ifdef __cplusplus
typedef char16_t mxChar;
#else
typedef uint16_t mxChar;
#endif

/* The platform's class numbering. */
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS,
  mxOPAQUE_CLASS,
  mxOBJECT_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Creation and destruction. Numeric, logical and char data start zeroed;
 * cell and struct elements start empty (NULL). */
/* The current build binds the double-matrix constructor under this name. */
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700
MX_API mxArray* mxCreateDoubleMatrix_700(mwSize m, mwSize n, mxComplexity complexity);
MX_API mxArray* mxCreateDoubleScalar(double value);
MX_API mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid,
                                      mxComplexity complexity);
MX_API mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                                     mxComplexity complexity);
MX_API mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
MX_API mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims);
MX_API mxArray* mxCreateLogicalScalar(mxLogical value);
/* A 1-by-N char row; 0-by-0 for an empty text. */
MX_API mxArray* mxCreateString(const char* text);
MX_API mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
MX_API mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
MX_API mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims);
MX_API mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames);
MX_API mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields,
                                    const char** fieldnames);
MX_API mxArray* mxDuplicateArray(const mxArray* array);
MX_API void mxDestroyArray(mxArray* array);

/* Class. */
MX_API mxClassID mxGetClassID(const mxArray* array);
MX_API const char* mxGetClassName(const mxArray* array);
MX_API bool mxIsClass(const mxArray* array, const char* name);
MX_API bool mxIsNumeric(const mxArray* array);
MX_API bool mxIsDouble(const mxArray* array);
MX_API bool mxIsSingle(const mxArray* array);
MX_API bool mxIsInt8(const mxArray* array);
MX_API bool mxIsUint8(const mxArray* array);
MX_API bool mxIsInt16(const mxArray* array);
MX_API bool mxIsUint16(const mxArray* array);
MX_API bool mxIsInt32(const mxArray* array);
MX_API bool mxIsUint32(const mxArray* array);
MX_API bool mxIsInt64(const mxArray* array);
MX_API bool mxIsUint64(const mxArray* array);
MX_API bool mxIsLogical(const mxArray* array);
MX_API bool mxIsChar(const mxArray* array);
MX_API bool mxIsCell(const mxArray* array);
MX_API bool mxIsStruct(const mxArray* array);
MX_API bool mxIsComplex(const mxArray* array);
MX_API bool mxIsEmpty(const mxArray* array);
MX_API bool mxIsLogicalScalar(const mxArray* array);
MX_API bool mxIsLogicalScalarTrue(const mxArray* array);

/* Dimensions. mxGetN is the product of all dimensions after the first. */
MX_API size_t mxGetM(const mxArray* array);
MX_API size_t mxGetN(const mxArray* array);
MX_API mwSize mxGetNumberOfDimensions(const mxArray* array);
MX_API const mwSize* mxGetDimensions(const mxArray* array);
MX_API size_t mxGetNumberOfElements(const mxArray* array);
MX_API size_t mxGetElementSize(const mxArray* array);

/* Data. The pointers are the array's own storage (NULL for empty arrays,
 * cells and structs; mxGetPi is NULL for real arrays). */
MX_API double* mxGetPr(const mxArray* array);
MX_API double* mxGetPi(const mxArray* array);
MX_API void* mxGetData(const mxArray* array);
MX_API void* mxGetImagData(const mxArray* array);
MX_API mxLogical* mxGetLogicals(const mxArray* array);
MX_API mxChar* mxGetChars(const mxArray* array);
/* First element as a double (real part); 0 for empty, cell and struct arrays. */
MX_API double mxGetScalar(const mxArray* array);
/* Copies at most buflen - 1 characters (column-major) and terminates the text.
 * Returns 0 on success, 1 when the array is not char (buffer untouched) or
 * the text was cut. */
MX_API int mxGetString(const mxArray* array, char* buffer, mwSize buflen);
/* The whole text in memory from mxMalloc; NULL when the array is not char. */
MX_API char* mxArrayToString(const mxArray* array);

/* Cells. mxSetCell hands the element to the cell; the element it replaces
 * is not freed (it falls back to the current MEX call). */
MX_API mxArray* mxGetCell(const mxArray* array, mwIndex index);
MX_API void mxSetCell(mxArray* array, mwIndex index, mxArray* value);

/* Structs: field f of element i. */
MX_API int mxGetNumberOfFields(const mxArray* array);
MX_API const char* mxGetFieldNameByNumber(const mxArray* array, int field);
MX_API int mxGetFieldNumber(const mxArray* array, const char* name);
MX_API mxArray* mxGetField(const mxArray* array, mwIndex index, const char* name);
MX_API mxArray* mxGetFieldByNumber(const mxArray* array, mwIndex index, int field);
MX_API void mxSetField(mxArray* array, mwIndex index, const char* name, mxArray* value);
MX_API void mxSetFieldByNumber(mxArray* array, mwIndex index, int field, mxArray* value);

/* Objects (the exception objects of trapped calls): a copy of a property. */
MX_API mxArray* mxGetProperty(const mxArray* array, mwIndex index, const char* name);

/* Memory that belongs to the current MEX call unless made persistent. */
MX_API void* mxMalloc(size_t size);
MX_API void* mxCalloc(size_t count, size_t size);
MX_API void* mxRealloc(void* pointer, size_t size);
MX_API void mxFree(void* pointer);

/* Special values. */
MX_API double mxGetNaN(void);
MX_API double mxGetInf(void);
MX_API bool mxIsNaN(double value);
MX_API bool mxIsInf(double value);

#ifdef __cplusplus
}
#endif

#endif

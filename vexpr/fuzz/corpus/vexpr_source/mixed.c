/*
 * Mixes operator precedence, shifts, bitwise operators, floats and branches with literals.
 */
#include <x.h>
long g = 3 * 4;
void f(long p) {
  char a, b;
  short s;
  long y, z;
  float q, r;
  /* comment */
  y = (a + b) * s - (y << 2);
  z = a ^ b | s & y;
  r = q * q;
  if (a)
    z = 'c';
  else
    y = "s";
}

/* Declares multiword and floating types, then adds two of different types. */
void f() {
  unsigned int a;
  long long b;
  unsigned c;
  signed char d;
  double e;
  y = a + b;
}

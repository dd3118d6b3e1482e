/* Assigns a product plus a third operand, all of type long. */
void f() {
  long a, b, c, y;
  y = a * b + c;
}

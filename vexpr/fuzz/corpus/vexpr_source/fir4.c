/* One output sample of a 4-tap FIR filter on 16-bit fixed-point data.
 * The tap line x0..x3 and the coefficients h0..h3 arrive as input ports;
 * vexpr pipelines the products and the adder tree and aligns the operands.
 *
 *   vexpr fir4.c      writes vgen.vhd and prints the latency and size report
 */
void fir4() {
  short x0, x1, x2, x3; /* newest sample first */
  short h0, h1, h2, h3; /* coefficients */
  short y;

  y = h0 * x0 + h1 * x1 + h2 * x2 + h3 * x3;
}
